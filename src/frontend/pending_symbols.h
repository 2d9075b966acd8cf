// What a compilation keeps when its symbols wait (Options::symbols_later):
// the collected events and what the data file holds, from which
// collect_symbols_later collects the symbols and write_symbol_file writes
// the symbol file. (The collector's files are not read again: the
// compilation's SourceFiles is gone.)
#pragma once

#include <optional>

#include "frontend/collector.h"
#include "frontend/vocabulary.h"

namespace morlix::frontend {

struct PendingSymbols {
  explicit PendingSymbols(SourceFiles& source) : collector(source) {}
  Collector collector;
  std::optional<Vocabulary> data;
  bool code = true;
  bool references = true;
};

}  // namespace morlix::frontend
