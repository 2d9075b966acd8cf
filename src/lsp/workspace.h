// Which game a file belongs to. A file that another file includes is
// compiled as part of that file's game, up to a file nobody includes: the
// main file. A project file, morlix.json, can name the main file (and the
// directories includes are searched in) for every file below it:
//
//   { "main": "game.mlx", "include": ["lib"] }
//
// The include graph is learnt once and then kept up to date file by file
// (an open, a change of include lines, a save, a watched file), so that
// opening a document costs the same however many are open.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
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
  // The folders the editor opened; files under them are searched for
  // includers. Everything learnt is forgotten.
  void set_roots(std::vector<std::string> roots);
  const std::vector<std::string>& roots() const { return roots_; }

  // The game `path` is part of; `overlay` holds the unsaved texts.
  Game game_for(const std::string& path, const Overlay& overlay);

  // A file's text changed (opened, edited, saved, closed, created or
  // deleted on disk): its include lines are read again.
  void file_changed(const std::string& path, const Overlay& overlay);

  // The files `path` includes, directly or not, itself included.
  std::set<std::string> included_from(const std::string& path) const;

  // The include directives' names in a text ("@name" lines).
  static std::vector<std::string> include_names(std::string_view text);

 private:
  std::optional<Game> project_for(const std::string& path);
  void learn(const std::string& path, const Overlay& overlay);
  void list_directory(const std::string& directory, const Overlay& overlay);
  void scan(const Overlay& overlay);

  std::vector<std::string> roots_;
  bool scanned_ = false;
  // Directories whose .mlx files are known, as of their last change: a
  // file created there since (no watched-file event told it) is found.
  std::map<std::string, std::filesystem::file_time_type> listed_;
  // The graph: each known file's resolved includes, and the other way.
  std::map<std::string, std::vector<std::string>> includes_;
  std::map<std::string, std::set<std::string>> includers_;
};

// The path, made absolute and normal, without resolving links.
std::string normal_path(const std::string& path);

}  // namespace morlix::lsp
