// The cases of tests/frontend/cases/ (see its README): each a game source,
// its include files, and the whole standard error `morlix build game.mlx`
// gives for it. The frontend's, the language server's and the playground's
// tests read them from here.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace morlix::test {

struct BuildCase {
  std::string name;
  std::map<std::string, std::string> files;  // "game.mlx" and its include files
  std::string stderr_text;                   // NAME.stderr

  // The lines of stderr_text that begin a diagnostic of this severity:
  // "FILE:LINE:COLUMN: error: MESSAGE" (or "FILE: error: MESSAGE").
  std::vector<std::string> headlines(const std::string& severity = "error") const {
    std::vector<std::string> out;
    std::istringstream in(stderr_text);
    for (std::string line; std::getline(in, line);)
      if (line.find(": " + severity + ": ") != std::string::npos && line.rfind("morlix ", 0) != 0)
        out.push_back(line);
    return out;
  }
};

inline std::string read_case_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<BuildCase> build_cases(const std::filesystem::path& source_dir) {
  namespace fs = std::filesystem;
  const fs::path dir = source_dir / "tests" / "frontend" / "cases";
  std::vector<BuildCase> cases;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path path = entry.path();
    if (path.extension() != ".mlx") continue;
    BuildCase c;
    c.name = path.stem().string();
    c.files["game.mlx"] = read_case_file(path);
    const fs::path includes = dir / (c.name + ".d");
    if (fs::is_directory(includes))
      for (const auto& inc : fs::directory_iterator(includes))
        c.files[inc.path().filename().string()] = read_case_file(inc.path());
    c.stderr_text = read_case_file(dir / (c.name + ".stderr"));
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(),
            [](const BuildCase& a, const BuildCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace morlix::test
