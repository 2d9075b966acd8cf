// Which game a file belongs to. A file that another file includes is
// compiled as part of that file's game, up to a file nobody includes: the
// main file. A project file, morlix.json, can name the main file (and the
// directories includes are searched in) for every file below it:
//
//   { "main": "game.mlx", "include": ["lib"] }
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lsp/analysis.h"

namespace morlix::lsp {

inline constexpr std::string_view kProjectFile = "morlix.json";

struct Game {
  std::string main_file;
  std::vector<std::string> include_dirs;
  std::string project_file;   // empty without one
  std::string project_error;  // why the project file was not used, if it was not
};

class Workspace {
 public:
  // The folders the editor opened; files under them are searched for includers.
  void set_roots(std::vector<std::string> roots);
  const std::vector<std::string>& roots() const { return roots_; }

  // The game `path` is part of; `overlay` holds the unsaved texts.
  Game game_for(const std::string& path, const Overlay& overlay);

  // Files on disk changed, or an open file's include lines did: forget what
  // was learnt of the include graph.
  void invalidate() {
    includes_.clear();
    scanned_ = false;
  }

  // The include directives' names in a text ("@name" lines).
  static std::vector<std::string> include_names(std::string_view text);

 private:
  std::optional<Game> project_for(const std::string& path);
  const std::vector<std::string>& includes_of(const std::string& path, const Overlay& overlay,
                                              const std::vector<std::string>& include_dirs);
  void scan(const Overlay& overlay);

  std::vector<std::string> roots_;
  std::vector<std::string> files_;  // the .mlx files under the roots
  bool scanned_ = false;
  std::map<std::string, std::vector<std::string>> includes_;  // path: resolved include paths
};

// The path, made absolute and normal, without resolving links.
std::string normal_path(const std::string& path);

}  // namespace morlix::lsp
