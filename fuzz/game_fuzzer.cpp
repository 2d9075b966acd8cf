// The interpreter on arbitrary data-file bytes: the loader, then the machine
// and the turn cycle for a bounded number of instructions a line, with
// commands made from the file's own vocabulary (runtime_checks.h). The
// mutations work on the bytes as the loader sees them after descrambling
// (data_file_mutator.h), so that changed code and records reach the machine.
#include "checks.h"
#include "data_file_mutator.h"
#include "runtime_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_game_input(data, size));
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  return morlix::fuzz::mutate_data_file(data, size, max_size, seed);
}
