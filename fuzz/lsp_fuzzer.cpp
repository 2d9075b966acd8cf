// The language server's message reader and JSON-RPC layer on hostile byte
// streams (lsp_checks.h).
#include "checks.h"
#include "lsp_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morlix::fuzz::require(morlix::fuzz::check_lsp_input(data, size));
  return 0;
}
