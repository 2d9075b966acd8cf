/*
 * Turns game source into a running session for the tests: the source is compiled in memory, the
 * bytes loaded, and a session started whose output is taken after each line fed.
 */
#include "play.h"

#include <fstream>
#include <sstream>

#include "driver/compilation.h"

namespace morlix::runtime::test {

std::vector<uint8_t> compile(const std::string& source) {
  MemoryRun run = compile_in_memory({{"game.mlx", source}}, {"game"});
  // A failed expectation is recorded but doesn't return, so the lookup below still runs after a
  // failed compilation.
  EXPECT_NE(run.console.find("[ errors:     0 ]"), std::string::npos) << run.console;
  return run.outputs["game.dat"];
}

std::shared_ptr<const Game> load(const std::string& source) {
  std::vector<uint8_t> bytes = compile(source);
  LoadResult r = load_game(bytes);
  for (const std::string& e : r.errors)
    ADD_FAILURE() << "load: " << e;
  return r.game;
}

SessionOptions Play::default_options() {
  SessionOptions o;
  o.seed = 0;
  o.instruction_budget = 1'000'000;
  return o;
}

// The text of a turn without the empty line that ends every turn before the
// next prompt (Session.ATurnEndsWithAnEmptyLine checks that one).
static std::string turn_text(std::string text) {
  // Drops one newline of the two: "Ready.\n\n" becomes "Ready.\n", while "hello\n" stays whole.
  if (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
  return text;
}

Play::Play(const std::string& source, SessionOptions options) : game(load(source)) {
  // Without a game the session stays null, which operator() checks before feeding a line.
  if (!game) return;
  // Points into this Play, so the object must stay in place while its session lives.
  if (!options.storage) options.storage = &storage;
  session = std::make_unique<Session>(game, options);
  session->start();
  opening = turn_text(session->take_output());
}

std::string Play::operator()(const std::string& line) {
  if (!session) return "(no game)";
  session->feed(line);
  return turn_text(session->take_output());
}

std::string example_source() {
  std::ifstream in(MORLIX_SOURCE_DIR "/tests/fixtures/tour.mlx");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace morlix::runtime::test
