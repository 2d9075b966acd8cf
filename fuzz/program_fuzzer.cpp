// Whole compilations of programs decoded from the input: each byte is a
// choice of the program generator, so every input is a program that reaches
// past the tokenizer into declarations, code generation and the limits.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_program_input(data, size));
  return 0;
}
