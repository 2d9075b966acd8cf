// printf into a string, of any length: the data file reader's messages,
// morlixdump's columns and the interpreter's run-time errors are built with it.
#pragma once

#include <string>

namespace morlix {

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace morlix
