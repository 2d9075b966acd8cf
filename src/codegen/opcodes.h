// The built-in table of the code generator: the built-in forms of
// source/language.h, each a name, its one instruction (datafile/bytecode.h)
// and its operand count.
#pragma once

#include "source/language.h"

namespace morlix {

using language::BuiltIn;
using language::find_builtin;
using language::kBuiltIns;

}  // namespace morlix
