// The cases of tests/frontend/cases/: `morlix build`'s whole standard error
// for each, and the same mistakes found however the source is laid out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "build_cases.h"
#include "frontend/frontend.h"

namespace morlix::frontend {
namespace {

namespace fs = std::filesystem;
using test::BuildCase;

const std::vector<BuildCase>& cases() {
  static const std::vector<BuildCase> all = test::build_cases(MORLIX_SOURCE_DIR);
  return all;
}

TEST(MorlixBuildCases, EachGivesItsWholeStandardError) {
  ASSERT_FALSE(cases().empty());
  for (const BuildCase& c : cases()) {
    char pattern[] = "/tmp/morlix-case-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    for (const auto& [name, text] : c.files)
      std::ofstream(dir / name, std::ios::binary) << text;
    const std::string line =
        "cd '" + dir.string() + "' && " + MORLIX_PATH + " build game.mlx >out.txt 2>err.txt";
    const int raw = std::system(line.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    EXPECT_EQ(c.stderr_text, test::read_case_file(dir / "err.txt")) << c.name;
    EXPECT_EQ(c.headlines().empty() ? 0 : 1, status) << c.name;
    EXPECT_EQ(!c.headlines().empty(), !fs::exists(dir / "game.dat")) << c.name;
    fs::remove_all(dir);
  }
}

// The errors of a compilation, each its message up to a colon, with the
// figures taken out: what was found, not where.
std::vector<std::string> findings(const std::map<std::string, std::string>& files) {
  MemoryFileSystem disk;
  disk.inputs = files;
  Options options;
  options.main_file = "game.mlx";
  options.library_dirs = {MORLIX_SOURCE_DIR};
  options.symbols = false;
  DiskFileSystem real;
  // The case's files in memory, the library from the source tree.
  for (const auto& [name, text] : files)
    options.overlay[name] = text;
  const Result r = compile(options, real);
  std::vector<std::string> out;
  for (const Diagnostic& d : r.diagnostics) {
    if (d.severity != Severity::kError) continue;
    std::string m = d.message.substr(0, d.message.find(':'));
    std::erase_if(m, [](char ch) { return ch >= '0' && ch <= '9'; });
    out.push_back(m);
  }
  return out;
}

using Layout = std::string (*)(const std::string&);

std::string each_line(const std::string& text, std::string (*change)(std::string, int)) {
  std::string out;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);)
    out += change(line, ++number) + "\n";
  if (!text.empty() && text.back() != '\n') out.pop_back();
  return out;
}

// Include directives are lines of their own that begin with "@": they are
// kept so.
std::string flush_left(const std::string& text) {
  return each_line(text, [](std::string line, int) {
    return line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
  });
}

// Indented by no rule at all: a form's lines deeper or shallower than it.
std::string indented_otherwise(const std::string& text) {
  return each_line(text, [](std::string line, int number) {
    line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
    if (line.starts_with("@")) return line;
    return std::string(static_cast<size_t>((number * 5) % 7), ' ') + line;
  });
}

// One line, but for the include directives, which take a line each; comment
// lines are left out.
std::string one_line(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  bool joined = false;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '@') {
      if (joined) out += "\n";
      out += line + "\n";
      joined = false;
      continue;
    }
    out += (joined ? " " : "") + line;
    joined = true;
  }
  if (joined && !text.empty() && text.back() == '\n') out += "\n";
  return out;
}

TEST(MorlixBuildCases, LayoutChangesNoFinding) {
  const std::vector<std::pair<const char*, Layout>> layouts = {
      {"flush left", flush_left},
      {"indented otherwise", indented_otherwise},
      {"on one line", one_line}};
  for (const BuildCase& c : cases()) {
    const std::vector<std::string> found = findings(c.files);
    EXPECT_EQ(c.headlines().size(), found.size()) << c.name;
    for (const auto& [what, layout] : layouts) {
      std::map<std::string, std::string> files;
      for (const auto& [name, text] : c.files)
        files[name] = layout(text);
      EXPECT_EQ(found, findings(files)) << c.name << ", " << what << ":\n" << files.at("game.mlx");
    }
  }
}

}  // namespace
}  // namespace morlix::frontend
