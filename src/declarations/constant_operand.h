// The value operand of (define NAME VALUE ...) and of an object's property
// clauses, known at compile time.
#pragma once

#include <cstdint>

#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/symbol_table.h"

namespace morlix {

// VALUE -> NUMBER | STRING | NAME: a number, a string's text offset, the
// value of any symbol, or the number of a new object.
int16_t read_constant_operand(Tokenizer& tokenizer, SymbolTable& symbols, Diagnostics& diagnostics);

}  // namespace morlix
