// The server's analysis of a game from the frontend: the compiler run over
// the unsaved buffers, as `morlix build` runs it.
#pragma once

#include "lsp/analysis.h"

namespace morlix::lsp {

class FrontendAnalyzer final : public Analyzer {
 public:
  Analysis analyse(const std::string& main_file, const Overlay& overlay,
                   const std::vector<std::string>& include_dirs) override;
};

}  // namespace morlix::lsp
