// The server's analysis of a game from the frontend: the compiler run over
// the unsaved buffers, as `morlix build` runs it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "lsp/analysis.h"

namespace morlix::lsp {

class FrontendAnalyzer final : public Analyzer {
 public:
  FrontendAnalyzer() = default;
  // library_dirs: searched after a game's include directories, as `morlix
  // build` searches the standard library's folder.
  explicit FrontendAnalyzer(std::vector<std::string> library_dirs)
      : library_dirs_(std::move(library_dirs)) {}
  Analysis analyse(const std::string& main_file, const Overlay& overlay,
                   const std::vector<std::string>& include_dirs) override;
  Analysis analyse_diagnostics_first(const std::string& main_file, const Overlay& overlay,
                                     const std::vector<std::string>& include_dirs) override;

 private:
  Analysis run(const std::string& main_file, const Overlay& overlay,
               const std::vector<std::string>& include_dirs, bool names_later);
  std::vector<std::string> library_dirs_;
};

}  // namespace morlix::lsp
