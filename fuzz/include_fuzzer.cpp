// Whole compilations of a source and its include files, all from the input:
// it is split at every 0x1E byte into game.mlx, i1, i2 and i3, which the
// source (and each other) include by name with "@i1" and so on.
#include <cstddef>
#include <cstdint>

#include "checks.h"
#include "source_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_include_input(data, size));
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  return morlix::fuzz::mutate_source(data, size, max_size, seed, true);
}
