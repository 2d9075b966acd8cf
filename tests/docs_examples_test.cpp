// Every ```mlx block of the documents compiles as the document says.
//
// A block is compiled on its own as game.mlx, with the blocks marked
// ```mlx file=NAME earlier in the same document available as include files
// (such a block is only registered, not compiled). A block without an
// adventure statement gets one appended, so that examples need not repeat it,
// unless it shows the note about a missing one.
// What the compiler must print is written in the block's own comments:
//   ; error: MESSAGE   a counted diagnostic ">>> MESSAGE <<<" (one per comment)
//   ; prints: LINE     a console line that is neither progress nor statistics
//   ; fatal: MESSAGE   the run ends with MESSAGE and exit status 1
// A block without such comments must compile with no error and print nothing
// but the banner, progress lines and statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace morlix::test {
namespace {

struct Block {
  int line = 0;  // of the opening fence
  std::string info;
  std::string text;
};

std::vector<Block> read_blocks(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<Block> blocks;
  std::string line;
  Block* open = nullptr;
  for (int number = 1; std::getline(in, line); ++number) {
    if (open) {
      if (line.rfind("```", 0) == 0) {
        open = nullptr;
      } else {
        open->text += line + "\n";
      }
    } else if (line.rfind("```mlx", 0) == 0) {
      blocks.push_back({number, line.substr(6), ""});
      open = &blocks.back();
      open->info.erase(0, open->info.find_first_not_of(' '));
    }
  }
  EXPECT_EQ(open, nullptr) << path << ": unclosed block";
  return blocks;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct Expected {
  std::vector<std::string> errors, prints, fatal;
};

Expected expectations(const std::string& text) {
  static const std::regex comment(R"(;\s*(error|prints|fatal):\s*(.*\S)\s*$)");
  Expected e;
  for (const std::string& line : lines_of(text)) {
    std::smatch m;
    if (!std::regex_search(line, m, comment)) continue;
    (m[1] == "error" ? e.errors : m[1] == "prints" ? e.prints : e.fatal).push_back(m[2]);
  }
  return e;
}

constexpr const char* kNoAdventure = "no adventure identification information";

bool is_progress_or_statistic(const std::string& line) {
  return line.size() >= 4 && line.front() == '[' && line.back() == ']';
}

void check_block(const Block& block, const std::map<std::string, std::string>& includes) {
  std::string source = block.text;
  if (source.find("(adventure") == std::string::npos &&
      source.find(kNoAdventure) == std::string::npos)
    source += "\n(adventure docs 1)\n";
  std::map<std::string, std::string> inputs = includes;
  inputs["game.mlx"] = source;
  MemoryRun run = compile_in_memory(inputs, {"game"});
  const Expected expected = expectations(block.text);
  const std::vector<std::string> console = lines_of(run.console);
  auto printed = [&](const std::string& line) {
    return std::find(console.begin(), console.end(), line) != console.end();
  };

  for (const std::string& message : expected.fatal)
    EXPECT_TRUE(printed(message)) << "fatal message not printed: " << message;
  for (const std::string& line : expected.prints)
    EXPECT_TRUE(printed(line)) << "line not printed: " << line;
  if (!expected.fatal.empty()) {
    EXPECT_EQ(run.status, 1) << run.console;
    return;
  }
  EXPECT_EQ(run.status, 0) << run.console;

  // The counted diagnostics, as a sorted list of messages.
  std::vector<std::string> reported;
  for (const std::string& line : console)
    if (line.rfind(">>> ", 0) == 0 && line.rfind(">>> in line ", 0) != 0)
      reported.push_back(line.substr(4, line.size() - 8));
  std::vector<std::string> wanted = expected.errors;
  std::sort(reported.begin(), reported.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(reported, wanted) << run.console;
  EXPECT_EQ(statistic(run.console, "errors"), static_cast<long>(wanted.size()));

  if (expected.errors.empty()) {
    // Nothing else may be printed than what the block says.
    for (size_t i = 1; i < console.size(); ++i)
      EXPECT_TRUE(is_progress_or_statistic(console[i]) ||
                  std::count(expected.prints.begin(), expected.prints.end(), console[i]))
          << "unexpected line: " << console[i];
  }
}

void check_document(const std::string& name) {
  const std::vector<Block> blocks = read_blocks(std::string(MORLIX_SOURCE_DIR) + "/" + name);
  ASSERT_FALSE(blocks.empty()) << name << " has no ```mlx blocks";
  std::map<std::string, std::string> includes;
  for (const Block& block : blocks) {
    SCOPED_TRACE(name + ":" + std::to_string(block.line));
    if (block.info.rfind("file=", 0) == 0) {
      includes[block.info.substr(5)] = block.text;
    } else {
      EXPECT_TRUE(block.info.empty()) << "unknown block marker: " << block.info;
      check_block(block, includes);
    }
  }
}

TEST(DocumentExamples, LanguageGuide) {
  check_document("docs/language.md");
}

TEST(DocumentExamples, DiagnosticsReference) {
  check_document("docs/diagnostics.md");
}

TEST(DocumentExamples, DataFileFormat) {
  check_document("docs/datafile.md");
}

}  // namespace
}  // namespace morlix::test
