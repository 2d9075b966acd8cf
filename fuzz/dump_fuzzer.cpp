// morlixdump's reader on arbitrary bytes, mutated as the reader sees them
// (data_file_mutator.h).
#include <cstddef>
#include <cstdint>

#include "checks.h"
#include "data_file_mutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_dump_input(data, size));
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  return morlix::fuzz::mutate_data_file(data, size, max_size, seed);
}
