// The end-to-end cases of tests/cases/: each a small game source that carries
// what compiling it must print and produce in `;` comments, compiled as
// game.mlx (with the files of NAME.d/ beside it as include files) and held to
// them. tests/cases/README.md describes the comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace morlix::test {
namespace {

namespace fs = std::filesystem;

const fs::path kCasesDir = fs::path(MORLIX_SOURCE_DIR) / "tests" / "cases";

struct Expectations {
  std::vector<std::string> console;  // in the normalized form of normalize()
  std::vector<std::pair<std::string, long>> statistics;
  std::string code;  // empty: not checked
  bool check_code = false;
  int status = 0;
};

// The console between the banner and the statistics, a line per entry: a
// located diagnostic becomes "error N col C: MESSAGE" (C the caret's column,
// from 0; the echoed line left out), an unlocated one "note: MESSAGE", any
// other line stays as it is.
std::vector<std::string> normalize(const std::string& messages) {
  std::vector<std::string> lines, out;
  std::istringstream in(messages);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  static const std::regex diagnostic(R"(>>> (.*) <<<)");
  static const std::regex where(R"(>>> in line (-?\d+) <<<)");
  static const std::regex caret(R"([ \t]*\^)");
  std::smatch m, n;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!std::regex_match(lines[i], m, diagnostic)) {
      out.push_back(lines[i]);
    } else if (i + 1 < lines.size() && std::regex_match(lines[i + 1], n, where)) {
      i += 2;  // the echoed line, which may be followed by an empty one
      while (i < lines.size() && !std::regex_match(lines[i], caret))
        ++i;
      const size_t column = i < lines.size() ? lines[i].find('^') : 0;
      out.push_back("error " + n[1].str() + " col " + std::to_string(column) + ": " + m[1].str());
    } else {
      out.push_back("note: " + m[1].str());
    }
  }
  return out;
}

// ; error: MESSAGE           a located error reported in this line
// ; error line N: MESSAGE    ... reported in line N
// ; error col C: MESSAGE     ... in this line with the caret under column C
// ; error line N col C: ...  ... both
// ; note: MESSAGE            an unlocated error (">>> MESSAGE <<<")
// ; expect: TEXT             any other console line
// ; stat NAME: N             the statistics line of that name
// ; code: TEXT               the code space as disassembly text (lines join)
// ; status: N                the exit status (0 when not given)
Expectations read_expectations(const std::string& source) {
  static const std::regex comment(
      R"(;\s*(error(?: line (\d+))?(?: col (\d+))?|note|expect|stat ([a-z ]+)|code|status):\s?(.*)$)");
  Expectations e;
  std::istringstream in(source);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::smatch m;
    if (!std::regex_search(line, m, comment)) continue;
    const std::string kind = m[1].str(), text = m[5].str();
    if (kind.rfind("error", 0) == 0) {
      const std::string line = m[2].matched ? m[2].str() : std::to_string(number);
      const std::string column = m[3].matched ? " col " + m[3].str() : "";
      e.console.push_back("error " + line + column + ": " + text);
    } else if (kind == "note") {
      e.console.push_back("note: " + text);
    } else if (kind == "expect") {
      e.console.push_back(text);
    } else if (kind.rfind("stat ", 0) == 0) {
      e.statistics.emplace_back(m[4].str(), std::stol(text));
    } else if (kind == "code") {
      e.code += (e.check_code ? "; " : "") + text;
      e.check_code = true;
    } else {
      e.status = std::stoi(text);
    }
  }
  return e;
}

std::vector<fs::path> cases() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kCasesDir))
    if (entry.path().extension() == ".mlx") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Case : public ::testing::TestWithParam<fs::path> {};

TEST_P(Case, CompilesAsItsCommentsSay) {
  std::ifstream file(GetParam(), std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  const Expectations want = read_expectations(source);
  std::map<std::string, std::string> includes;
  const fs::path beside = fs::path(GetParam()).replace_extension(".d");
  if (fs::is_directory(beside)) {
    for (const auto& entry : fs::directory_iterator(beside)) {
      std::ifstream in(entry.path(), std::ios::binary);
      includes[entry.path().filename().string()] =
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  const Compiled c = compile(source, includes);
  EXPECT_EQ(c.status, want.status) << c.console;
  // A caret's column is compared where the case states it.
  std::vector<std::string> got = normalize(c.messages());
  static const std::regex column(R"(^(error \d+) col \d+:)");
  for (size_t i = 0; i < got.size(); ++i)
    if (i >= want.console.size() || want.console[i].find(" col ") == std::string::npos)
      got[i] = std::regex_replace(got[i], column, "$1:");
  EXPECT_EQ(got, want.console) << c.console;
  for (const auto& [name, value] : want.statistics)
    EXPECT_EQ(statistic(c.console, name), value) << name;
  if (want.check_code) {
    ASSERT_TRUE(c.has_file());
    EXPECT_EQ(c.code_text(), want.code);
  }
  if (c.status == 0) {
    EXPECT_EQ(c.file().read_errors(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Case, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace morlix::test
