// Code the compiler never produces cannot crash the machine or make it run
// away: random bytes as routines, random property values and variables,
// random commands, all under a small budget.
#include <gtest/gtest.h>

#include <random>

#include "play.h"

namespace morlix::runtime::test {
namespace {

const char* const kGame = R"mlx((adventure hostile 1)
(article the)
(conjunction and)
(preposition in)
(adjective red)
(object thing (property weight 1) (class-property kind 2)
  (method (describe) (print "thing")))
(thing box (noun box) (adjective red) (property weight 5))
(thing ball (noun ball))
(define (f a b &aux c) (setq c (+ a b)) c)
(action take (verb take) (direct-object) (preposition in) (indirect-object optional)
  (code (print-noun $dobject) (f 1 2)))
(init (print "start"))
(update (send box describe))
(before (getp $dobject weight))
(after (setp box weight 3))
(error (print-noun $dobject))
)mlx";

TEST(HostileCode, RandomBytesAsCodeStopCleanly) {
  std::shared_ptr<const Game> base = load(kGame);
  ASSERT_TRUE(base);
  std::mt19937 random(12345);
  const char* commands[] = {"take box", "take red box in ball", "take",          "xyzzy", "undo",
                            "",         "take box and ball",    "box, take ball"};
  for (int round = 0; round < 300; ++round) {
    auto game = std::make_shared<Game>(*base);
    // Overwrite the code after the first routine's PUSH with random bytes
    // (biased towards real opcodes), keeping the zero padding at its end.
    for (uint32_t i = 2; i < game->code_size; ++i) {
      uint32_t r = random();
      game->code[i] = (r & 3) ? uint8_t(r >> 8) % 56 : uint8_t(r >> 8);
    }
    // Random property values and variables: they are what a save file holds.
    std::vector<uint8_t>& state = game->initial_state;
    for (size_t i = 0; i < state.size(); ++i)
      if (game->changeable[i] && (random() & 1)) state[i] = uint8_t(random());
    SessionOptions options = Play::default_options();
    options.instruction_budget = 20000;
    MemoryStorage storage;
    options.storage = &storage;
    Session session(game, options);
    session.start();
    for (int c = 0; c < 12 && !session.finished(); ++c) {
      session.feed(commands[random() % std::size(commands)]);
      std::string out = session.take_output();
      ASSERT_LE(out.size(), Output::kLimit + Output::kReserve);
    }
  }
}

TEST(HostileCode, EveryRunTimeErrorIsLocated) {
  // Code that reads an argument the routine does not have, and one whose
  // jump leaves the code space.
  std::shared_ptr<const Game> base = load(kGame);
  ASSERT_TRUE(base);
  auto game = std::make_shared<Game>(*base);
  uint16_t init = game->handlers[0];
  game->code[init + 1] = 40;  // LOAD_ARGUMENT 9
  game->code[init + 2] = 9;
  Play::default_options();
  Session session(game, Play::default_options());
  session.start();
  EXPECT_EQ(session.take_output(), "[Run-time error in init handler at code offset " +
                                       std::to_string(init + 1) +
                                       ": argument 9: the routine has no such argument]\n\n");
  auto jumping = std::make_shared<Game>(*base);
  jumping->code[init + 1] = 3;  // JUMP 0xFFFF
  jumping->code[init + 2] = 0xFF;
  jumping->code[init + 3] = 0xFF;
  Session s2(jumping, Play::default_options());
  s2.start();
  EXPECT_NE(s2.take_output().find("a jump to 65535 leaves the code"), std::string::npos);
}

TEST(HostileInput, RandomCommandsAgainstTheExampleGame) {
  // Lines of the game's own words in random order, with commas, stray bytes
  // and overlong runs: every one is answered and the game goes on.
  std::shared_ptr<const Game> game = load(example_source());
  ASSERT_TRUE(game);
  std::vector<std::string> words;
  for (const auto& [spelling, number] : game->dictionary)
    words.push_back(spelling);
  for (const char* w : {",", ",", "and", "the", "undo", "\xff", "\t", "", "..", "restart"})
    words.push_back(w);
  std::mt19937 random(777);
  MemoryStorage storage;
  SessionOptions options = Play::default_options();
  options.storage = &storage;
  Session session(game, options);
  session.start();
  for (int i = 0; i < 30000; ++i) {
    std::string line;
    int n = int(random() % 9);
    for (int k = 0; k < n; ++k)
      line += words[random() % words.size()] + " ";
    if (i % 97 == 0) line = std::string(5000, char('a' + i % 26));
    session.feed(line);
    session.take_output();
    if (session.finished()) session.feed("undo");
  }
  EXPECT_TRUE(session.errors().empty()) << session.errors().front().message;
}

}  // namespace
}  // namespace morlix::runtime::test
