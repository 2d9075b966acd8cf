// Run-time errors named from the symbol file: the routine and the source
// line of a code offset, for morlixrun and `morlix run`.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "frontend/symbol_file.h"
#include "runtime/session.h"

namespace morlix::frontend {

class SymbolPlaces : public runtime::Symbols {
 public:
  explicit SymbolPlaces(SymbolFile file) : file_(std::move(file)) {}
  // "function leave at lighthouse.mlx:118, code offset 57"; empty when the
  // file does not know the offset. What the file says is shown with its
  // control characters escaped: it is no one's to send to the terminal.
  std::string describe(uint16_t routine, uint16_t offset) const override;

 private:
  SymbolFile file_;
};

// The most of a symbol file the interpreter reads: far above what the
// largest game's takes; a longer one is not used.
inline constexpr size_t kMaxRunSymbolFile = 16u << 20;

// The symbol file beside a data file (game.dat -> game.sym), when there is
// one that reads as a symbol file written for these very bytes; null
// otherwise, and the reason in `why` when there was a file that did not do
// (not a regular file, longer than kMaxRunSymbolFile, not a symbol file,
// another build's).
std::unique_ptr<SymbolPlaces> load_symbol_places(const std::string& data_file, std::string& why);

// The same, read only when a name is first asked for (a run-time error or a
// trace), so that a game starts without reading it; `tell` gets the reason
// when the file is there and not used.
class LazySymbolPlaces : public runtime::Symbols {
 public:
  LazySymbolPlaces(std::string data_file, std::function<void(const std::string&)> tell)
      : data_file_(std::move(data_file)), tell_(std::move(tell)) {}
  std::string describe(uint16_t routine, uint16_t offset) const override;

 private:
  std::string data_file_;
  std::function<void(const std::string&)> tell_;
  mutable bool loaded_ = false;
  mutable std::unique_ptr<SymbolPlaces> places_;
};

// The text with every control character (C0, DEL, C1) and every byte that is
// no part of valid UTF-8 written as \xNN.
std::string escape_controls(std::string_view text);

}  // namespace morlix::frontend
