// Run-time errors named from the symbol file: the routine and the source
// line of a code offset, for morlixrun and `morlix run`.
#pragma once

#include <memory>
#include <string>

#include "frontend/symbol_file.h"
#include "runtime/session.h"

namespace morlix::frontend {

class SymbolPlaces : public runtime::Symbols {
 public:
  explicit SymbolPlaces(SymbolFile file) : file_(std::move(file)) {}
  // "function leave at lighthouse.mlx:118, code offset 57"; empty when the
  // file does not know the offset.
  std::string describe(uint16_t routine, uint16_t offset) const override;

 private:
  SymbolFile file_;
};

// The symbol file beside a data file (game.dat -> game.sym), when there is
// one that reads as a symbol file written for these very bytes; null
// otherwise, and the reason in `why` when there was a file that did not do.
std::unique_ptr<SymbolPlaces> load_symbol_places(const std::string& data_file, std::string& why);

}  // namespace morlix::frontend
