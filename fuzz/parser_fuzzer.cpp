// The parser and the turn cycle on arbitrary command lines, one a line,
// against the standalone tour game (runtime_checks.h).
#include "checks.h"
#include "runtime_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_parser_input(data, size));
  return 0;
}
