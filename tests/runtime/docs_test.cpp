// The examples of docs/runtime.md: every ```mlx block compiles without an
// error, and the ```walkthrough block that follows one is played against it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "play.h"
#include "runtime/walkthrough.h"

namespace morlix::runtime::test {
namespace {

struct Block {
  int line = 0;
  std::string info;
  std::string text;
};

// A line that starts with three backticks opens a block or, if one is open, closes it; lines
// outside a block are dropped. `line` is the 1-based line of the opening fence and `info` is what
// follows its backticks. A block never closed runs to the end of the file.
std::vector<Block> fenced_blocks(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::vector<Block> blocks;
  std::string line;
  bool open = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.starts_with("```")) {
      if (open) {
        open = false;
      } else {
        open = true;
        blocks.push_back({n, line.substr(3), ""});
      }
    } else if (open) {
      blocks.back().text += line + "\n";
    }
  }
  return blocks;
}

TEST(RuntimeDocument, ExamplesPlayAsShown) {
  std::vector<Block> blocks = fenced_blocks(MORLIX_SOURCE_DIR "/docs/runtime.md");
  int played = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].info != "mlx") continue;
    std::string source = blocks[i].text;
    if (source.find("(adventure ") == std::string::npos) source = "(adventure doc 1)\n" + source;
    SCOPED_TRACE("docs/runtime.md:" + std::to_string(blocks[i].line));
    std::shared_ptr<const Game> game = load(source);
    ASSERT_TRUE(game);
    // Only the very next block counts as the walkthrough; an example without one is just compiled
    // and loaded.
    if (i + 1 >= blocks.size() || blocks[i + 1].info != "walkthrough") continue;
    Walkthrough w = parse_walkthrough(blocks[i + 1].text);
    EXPECT_EQ(w.errors, std::vector<std::string>{});
    MemoryStorage storage;
    SessionOptions options = Play::default_options();
    options.storage = &storage;
    Session session(game, options);
    WalkthroughResult r = run_walkthrough(session, w);
    for (const StepFailure& f : r.failures)
      ADD_FAILURE() << "walkthrough line " << f.line << " (" << f.command << "): expected "
                    << f.expected << "got:\n"
                    << f.actual;
    ++played;
  }
  // Without this floor the test would pass with no walkthrough played, for instance if the fences
  // were renamed.
  EXPECT_GE(played, 7);
}

}  // namespace
}  // namespace morlix::runtime::test
