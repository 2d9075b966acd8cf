// What a line means in the light of the lines before it, and what one line
// may cost: the interpreter's side of questions, pronouns, all, again and
// oops, and the limits that hold for a whole line. The library's side is
// played by the walkthroughs in tests/library.
#include <gtest/gtest.h>

#include "play.h"
#include "runtime/dialogue.h"
#include "runtime/parser.h"

namespace morlix::runtime::test {
namespace {

const char* const kGame = R"mlx((adventure dialogue 1)
(article the)
(conjunction and)
(preposition in)
(adjective red blue)
(object everything (noun all))
(object red-box (noun box) (adjective red))
(object blue-box (noun box) (adjective blue))
(object key (noun key))
(object bob (noun bob him))
(variable loops)
(define (show name)
  (print name)
  (if $dobject (progn (print " ") (print-noun $dobject)))
  (if $iobject (progn (print " in ") (print-noun $iobject)))
  (terpri))
(before
  (if (and (match everything $dobject) (not (= $dobject key)) (not (= $dobject red-box))) (finish))
  (if (and (= $dobject red-box) (match blue-box $dobject))
      (progn (print "Which box?") (terpri) (setq $ocount -1) (abort))))
(action take (verb take (pick up)) (direct-object) (code (show "take")))
(action put (verb put) (direct-object) (preposition in) (indirect-object) (code (show "put")))
(action wait (verb wait) (code (show "wait")))
(action spin (verb spin) (code (while t (setq loops (+ loops 1)))))
(error (if (and (= $ocount 4) $action) (setq $ocount -1)) (chain))
)mlx";

TEST(Dialogue, AnAnswerCompletesTheCommandAndACommandIsRunInstead) {
  Play play(kGame);
  EXPECT_EQ(play("take box"), "Which box?\n");
  EXPECT_EQ(play.session->question().kind, Question::kWhich);
  EXPECT_EQ(play("blue"), "take box\n");
  EXPECT_EQ(play.session->command().direct.at(0).object, 3);
  EXPECT_EQ(play("take box"), "Which box?\n");
  EXPECT_EQ(play("wait"), "wait\n");
  EXPECT_FALSE(play.session->question());
  EXPECT_EQ(play("put key"), "What do you want to put the key in?\n");
  EXPECT_EQ(play("in the blue box"), "put key in box\n");
  EXPECT_EQ(play("pick up"), "What do you want to pick up?\n");
  EXPECT_EQ(play("key and blue box"), "take key\ntake box\n");
  // The completed command is what undo names and again repeats.
  EXPECT_EQ(play("g"), "take key\ntake box\n");
}

TEST(Dialogue, AnswersAreMergedIntoTheWordsAskedAbout) {
  std::shared_ptr<const Game> game = load(kGame);
  Question which =
      which_question(parse_command(*game, "put the box in key").direct.at(0), "put the box in key");
  EXPECT_EQ(answered(*game, which, "blue"), "put the blue box in key");
  EXPECT_EQ(answered(*game, which, "the blue one"), "put the blue box in key");
  EXPECT_EQ(answered(*game, which, "red box"), "put the red box in key");
  EXPECT_EQ(corrected("take the kye, box", 3, "key"), "take the key, box");
  EXPECT_TRUE(starts_command(*game, "wait"));
  EXPECT_TRUE(starts_command(*game, "undo"));
  EXPECT_FALSE(starts_command(*game, "the blue one"));
}

TEST(Dialogue, PronounsAllAgainAndOops) {
  Play play(kGame);
  EXPECT_EQ(play("take it"), "I'm not sure what \"it\" refers to.\n");
  EXPECT_EQ(play("take key"), "take key\n");
  EXPECT_EQ(play("put it in the blue box"), "put key in box\n");
  // all: every object, the game's before keeps two of them.
  EXPECT_EQ(play("take all"), "take box\ntake key\n");
  EXPECT_EQ(play.session->command().direct.size(), 5u);  // every object
  EXPECT_EQ(play("put them in the blue box"), "put box in box\nput key in box\n");
  EXPECT_EQ(play("take all but the key"), "take box\n");
  // "him" is a noun of Bob's: with nothing said of him yet, it names him.
  EXPECT_EQ(play("take him"), "take him\n");
  EXPECT_EQ(play.session->command().direct.at(0).object, 5);
  EXPECT_EQ(play("take hte key"), "I don't know the word \"hte\".\n");
  EXPECT_EQ(play("oops the"), "take key\n");
  EXPECT_EQ(play("oops the"), "Sorry, that can't be corrected.\n");
  EXPECT_EQ(play(""), "I beg your pardon?\n");
}

TEST(Dialogue, ParticlesCommandsJoinedAndTwoNounPhrases) {
  Play play(kGame);
  EXPECT_EQ(play("pick the key up"), "take key\n");
  EXPECT_EQ(play("take key and wait"), "take key\nwait\n");
  EXPECT_EQ(play("wait, wait"), "wait\nwait\n");
  EXPECT_EQ(play("put the blue box the key"), "put key in box\n");
  EXPECT_EQ(split_commands(*play.game, "take key and box, wait"),
            (std::vector<std::string>{"take key and box", " wait"}));
  EXPECT_EQ(split_commands(*play.game, "bob, wait"), (std::vector<std::string>{"bob, wait"}));
}

TEST(Dialogue, TheBudgetAndTheWordLimitHoldForTheWholeLine) {
  SessionOptions options = Play::default_options();
  options.instruction_budget = 20'000;
  Play play(kGame, options);
  // Runaway commands on one line: the first uses up the line's budget, and
  // each one after it is stopped at once, so the line costs what one
  // command may.
  std::string line;
  for (int i = 0; i < 50; ++i)
    line += "spin. ";
  std::string out = play(line);
  EXPECT_EQ(play.session->errors().size(), 50u) << out;
  EXPECT_LT(play.session->variable(play.game->variable_count), 20'000 / 3);
  // 64 words to a line, however many commands they make.
  line.clear();
  for (int i = 0; i < 100; ++i)
    line += "wait. ";
  out = play(line);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 64) << out;
  EXPECT_EQ(cut_line("a b, c").size(), 6u);
}

}  // namespace
}  // namespace morlix::runtime::test
