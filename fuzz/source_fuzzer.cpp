// Whole compilations of arbitrary bytes as the source file.
#include <cstddef>
#include <cstdint>

#include "checks.h"
#include "source_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_source_input(data, size));
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  // False keeps op 12 out of the draw, so no include directive or separator is spliced into the
  // single source this target compiles.
  return morlix::fuzz::mutate_source(data, size, max_size, seed, false);
}
