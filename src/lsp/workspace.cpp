#include "lsp/workspace.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "lsp/files.h"

namespace morlix::lsp {

namespace fs = std::filesystem;

namespace {

// Bounds on the search of a workspace for includers, so a huge tree (a home
// directory or / opened by mistake) costs a moment, not minutes: the files
// found, the entries looked at, the depth, the size of a file read.
constexpr size_t kMaxScannedFiles = 5000;
constexpr size_t kMaxVisitedEntries = 50000;
constexpr int kMaxScanDepth = 12;
constexpr uintmax_t kMaxScannedSize = 4 << 20;

bool is_file(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string directory_of(const std::string& path) {
  return fs::path(path).parent_path().string();
}

// Whether a file name is a source file's ("NAME.mlx").
bool has_source_name(std::string_view name) {
  return name.size() > 4 && name.ends_with(".mlx") && !name.ends_with("/.mlx");
}

}  // namespace

// Works on the text of the path: from /w, "rooms/../game.mlx" gives /w/game.mlx. Paths are map
// keys and are compared as strings here, so two spellings of one file must come out alike.
std::string normal_path(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  return absolute.lexically_normal().string();
}

void Workspace::set_roots(std::vector<std::string> roots) {
  roots_.clear();
  for (const std::string& root : roots)
    roots_.push_back(normal_path(root));
  scanned_ = false;
  listed_.clear();
  includes_.clear();
  includers_.clear();
}

std::vector<std::string> Workspace::include_names(std::string_view text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < text.size()) {
    // Without a final newline find() gives npos, which min() turns into the text's length. In
    // "@a\r\n@b" the first line ends at 3 and yields "a" once the '\r' is gone; the second ends at
    // 6 and yields "b".
    size_t end = std::min(text.size(), text.find('\n', start));
    if (text[start] == '@') {
      std::string name(text.substr(start + 1, end - start - 1));
      name.erase(std::remove(name.begin(), name.end(), '\r'), name.end());
      names.push_back(name);
    }
    start = end + 1;
  }
  return names;
}

std::optional<Game> Workspace::project_for(const std::string& path) {
  fs::path directory = fs::path(path).parent_path();
  for (int level = 0; level < 64 && !directory.empty(); ++level) {
    fs::path candidate = directory / kProjectFile;
    if (is_file(candidate.string())) {
      Game game;
      game.project_file = candidate.string();
      std::optional<std::string> text = read_source_file(candidate.string());
      nlohmann::json project =
          nlohmann::json::parse(text ? *text : "", nullptr, /*allow_exceptions=*/false);
      auto main = project.is_object() ? project.find("main") : project.end();
      if (project.is_discarded() || !project.is_object()) {
        game.project_error = "not a JSON object";
      } else if (main == project.end() || !main->is_string()) {
        game.project_error = "\"main\" must name the game's main file";
      } else {
        game.main_file = normal_path((directory / main->get<std::string>()).string());
        if (auto include = project.find("include"); include != project.end()) {
          if (!include->is_array()) {
            game.project_error = "\"include\" must be a list of directories";
          } else {
            for (const auto& dir : *include) {
              if (dir.is_string()) {
                game.include_dirs.push_back(
                    normal_path((directory / dir.get<std::string>()).string()));
              }
            }
          }
        }
      }
      return game;
    }
    if (std::find(roots_.begin(), roots_.end(), directory.string()) != roots_.end()) break;
    fs::path parent = directory.parent_path();
    if (parent == directory) break;
    directory = parent;
  }
  return std::nullopt;
}

void Workspace::file_changed(const std::string& path, const Overlay& overlay) {
  if (auto old = includes_.find(path); old != includes_.end()) {
    for (const std::string& included : old->second) {
      auto it = includers_.find(included);
      if (it == includers_.end()) continue;
      it->second.erase(path);
      if (it->second.empty()) includers_.erase(it);
    }
    includes_.erase(old);
  }
  if (overlay.count(path) || is_file(path)) learn(path, overlay);
}

void Workspace::learn(const std::string& path, const Overlay& overlay) {
  if (includes_.count(path)) return;
  std::vector<std::string>& resolved = includes_[path];
  auto open = overlay.find(path);
  std::optional<std::string> read;
  if (open == overlay.end()) read = read_source_file(path);
  const std::string* text = open != overlay.end() ? &open->second : read ? &*read : nullptr;
  if (!text) return;
  for (const std::string& name : include_names(*text)) {
    // Beside the including file: includes from -I folders name no includer
    // the workspace could find.
    std::string candidate = normal_path((fs::path(directory_of(path)) / name).string());
    if (candidate == path || !(overlay.count(candidate) || is_file(candidate))) continue;
    resolved.push_back(candidate);
    includers_[candidate].insert(path);
  }
}

void Workspace::list_directory(const std::string& directory, const Overlay& overlay) {
  std::error_code error;
  fs::file_time_type changed = fs::last_write_time(directory, error);
  if (error) return;
  auto [known, fresh] = listed_.try_emplace(directory, changed);
  if (!fresh && known->second == changed) return;
  known->second = changed;
  // A busy folder (a download folder, /tmp) changes all the time and is
  // listed again on the next open: its entries are read as bare names, and
  // only the sources among them looked at, since building a path of every
  // entry (std::filesystem's iterator) cost a millisecond in a folder of a
  // few thousand.
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  size_t seen = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (++seen > kMaxScannedFiles) break;
    std::string_view name = entry->d_name;
    if (!has_source_name(name)) continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
      continue;
    }
    std::string path = (fs::path(directory) / name).lexically_normal().string();
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uintmax_t>(status.st_size) <= kMaxScannedSize) {
      learn(path, overlay);
    }
  }
  ::closedir(listing);
}

void Workspace::scan(const Overlay& overlay) {
  if (scanned_) return;
  scanned_ = true;
  size_t found = 0;
  for (const std::string& root : roots_) {
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    size_t visited = 0;
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (found >= kMaxScannedFiles || ++visited > kMaxVisitedEntries) break;
      if (it.depth() >= kMaxScanDepth || it->path().filename().string().starts_with(".")) {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code status_error;
      if (has_source_name(it->path().native()) && it->is_regular_file(status_error) &&
          it->file_size(status_error) <= kMaxScannedSize) {
        learn(it->path().lexically_normal().string(), overlay);
        ++found;
      }
    }
  }
}

std::set<std::string> Workspace::included_from(const std::string& path) const {
  std::set<std::string> reached{path};
  std::vector<std::string> work{path};
  while (!work.empty()) {
    std::string file = std::move(work.back());
    work.pop_back();
    auto found = includes_.find(file);
    if (found == includes_.end()) continue;
    for (const std::string& included : found->second) {
      if (reached.insert(included).second) work.push_back(included);
    }
  }
  return reached;
}

Game Workspace::game_for(const std::string& path, const Overlay& overlay) {
  if (std::optional<Game> project = project_for(path); project && project->project_error.empty()) {
    return *project;
  } else if (project) {
    Game game;
    game.main_file = path;
    game.project_file = project->project_file;
    game.project_error = project->project_error;
    return game;
  }

  // Walk up the include graph: from the file to one that includes it, and
  // on until a file nobody includes. A cycle stops the walk where it closes.
  // Whatever the roots, the files beside `path` and one folder up count:
  // an editor opened on rooms/ still finds the game.mlx that includes
  // rooms/hall.mlx.
  scan(overlay);
  fs::path directory = fs::path(path).parent_path();
  list_directory(directory.string(), overlay);
  list_directory(directory.parent_path().string(), overlay);
  learn(path, overlay);
  std::string current = path;
  std::set<std::string> visited{current};
  for (;;) {
    auto found = includers_.find(current);
    if (found == includers_.end()) break;
    auto next = std::find_if(found->second.begin(), found->second.end(),
                             [&](const std::string& f) { return !visited.count(f); });
    if (next == found->second.end()) break;
    current = *next;
    visited.insert(current);
  }
  Game game;
  game.main_file = current;
  return game;
}

}  // namespace morlix::lsp
