// The turn cycle and the parser: which routines a command runs, in which
// order, with which predefined variables, and what a command the game cannot
// take reaches.
#include <gtest/gtest.h>

#include "play.h"
#include "runtime/parser.h"

namespace morlix::runtime::test {
namespace {

// Every action prints its name, then $dobject's noun, the preposition's
// indirect object and the actor when there are.
const char* const kWorld = R"mlx((adventure world 1)
(article the a an)
(conjunction and)
(preposition in with on)
(adjective red blue small brass)
(object thing)
(thing red-box (noun box) (adjective red))
(thing blue-box (noun box chest) (adjective blue))
(thing key (noun key) (adjective small brass))
(thing robot (noun robot))
(thing lamp (noun lantern))
(define (show name)
  (print name)
  (if $dobject (progn (print " ") (print-noun $dobject)))
  (if $iobject (progn (print " / ") (print-noun $iobject)))
  (if $actor (progn (print " by ") (print-noun $actor)))
  (print " ") (print-number $ndobjects) (print ":") (print-number $ocount)
  (terpri))
(action look (verb look l) (code (show "look")))
(action examine (verb examine x (look at)) (direct-object) (code (show "examine")))
(action take (verb take get (pick up)) (direct-object) (code (show "take")))
(action put (verb put) (direct-object) (preposition in on) (indirect-object) (code (show "put")))
(action unlock (verb unlock) (direct-object) (preposition with) (indirect-object optional)
  (code (show "unlock")))
(action order (verb dance) (actor) (code (show "dance")))
)mlx";

TEST(Parser, CommandsReachTheirActions) {
  Play play(kWorld);
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"look", "look 0:0\n"},
      {"L.", "look 0:0\n"},
      {"look at the key", "examine key 1:1\n"},
      {"x KEY", "examine key 1:1\n"},
      {"pick up the small brass key", "take key 1:1\n"},
      {"take key and red box", "take key 2:1\ntake box 2:2\n"},
      {"take key, blue box and red box", "take key 3:1\ntake box 3:2\ntake box 3:3\n"},
      {"put the key in the blue chest", "put key / chest 1:1\n"},
      {"unlock box", "unlock box 1:1\n"},
      {"unlock box with key", "unlock box / key 1:1\n"},
      {"robot, dance", "dance by robot 0:0\n"},
      {"the robot , dance", "dance by robot 0:0\n"},
      {"examine lanterns", "examine lanterns 1:1\n"},  // six significant characters
      {"examine lant", "I don't know the word \"lant\".\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(play(c.typed), c.printed) << c.typed;
}

TEST(Parser, SeveralCommandsOnOneLine) {
  Play play(kWorld);
  EXPECT_EQ(play("take key. look"), "take key 1:1\nlook 0:0\n");
  EXPECT_EQ(play("take key then x box THEN look."), "take key 1:1\nexamine box 1:1\nlook 0:0\n");
  // A command that cannot be carried out ends the line.
  EXPECT_EQ(play("xyzzy. look"), "I don't know the word \"xyzzy\".\n");
  EXPECT_EQ(play("L."), "look 0:0\n");
  EXPECT_EQ(play(". , .. look"), "look 0:0\n");
  // A game that knows the word "then" keeps it as a word.
  std::shared_ptr<const Game> knows = load("(adventure a 1) (preposition then)");
  EXPECT_EQ(split_commands(*knows, "wait then go. look"),
            (std::vector<std::string>{"wait then go", " look"}));
  EXPECT_EQ(split_commands(*play.game, "wait then go.look thenceforth"),
            (std::vector<std::string>{"wait ", " go", "look thenceforth"}));
}

TEST(Parser, AdjectivesNarrowAndTheFirstFittingObjectIsChosen) {
  Play play(kWorld);
  play("examine blue box");
  EXPECT_EQ(play.session->command().direct.at(0).object, 3);
  EXPECT_EQ(play.session->command().direct.at(0).candidates, 1);
  play("examine box");
  EXPECT_EQ(play.session->command().direct.at(0).object, 2);
  EXPECT_EQ(play.session->command().direct.at(0).candidates, 2);
  // Adjectives alone, or with "one", name what has them; print-noun gives
  // the object's own noun.
  EXPECT_EQ(play("examine the blue one"), "examine box 1:1\n");
  EXPECT_EQ(play.session->command().direct.at(0).object, 3);
  EXPECT_EQ(play("take red and brass"), "take box 2:1\ntake key 2:2\n");
  // In a list, they take the noun of the next phrase, or the one before.
  EXPECT_EQ(play("take the red and the blue box"), "take box 2:1\ntake box 2:2\n");
  EXPECT_EQ(play.session->command().direct.at(1).object, 3);
  EXPECT_EQ(play("take the blue box and the red"), "take box 2:1\ntake box 2:2\n");
  EXPECT_EQ(play.session->command().direct.at(1).object, 2);
}

TEST(Parser, CommandsTheGameCannotTakeGetADefaultMessage) {
  Play play(kWorld);
  const struct {
    const char* typed;
    const char* printed;
  } cases[] = {
      {"take the xyzzy", "I don't know the word \"xyzzy\".\n"},
      {"key", "\"key\" is not a verb I know.\n"},
      {"take", "I don't know how to \"take\" like that.\n"},
      {"look key", "I don't know how to \"look\" like that.\n"},
      {"dance", "I don't know how to \"dance\" like that.\n"},
      {"put key", "I don't know how to \"put\" like that.\n"},
      {"put key with box", "I don't know how to \"put\" like that.\n"},
      {"take key box", "I don't understand that sentence after \"box\".\n"},
      {"take key and", "I don't understand that sentence after \"and\".\n"},
      {"take the red key", "I don't see any red key.\n"},
      {"take the red brass one", "I don't see any red brass one.\n"},
      {"take red brass", "I don't see any red brass thing.\n"},
      {"robot,", "I don't understand that sentence.\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(play(c.typed), c.printed) << c.typed;
}

TEST(Parser, TheErrorHandlerReadsWhatWentWrong) {
  std::string source = std::string(kWorld) + R"mlx(
(error
  (print "error ") (print-number $ocount) (print " at ") (print-noun $dobject)
  (if (vowel $dobject) (print " (vowel)"))
  (if (= $ocount 1) (chain))
  (terpri))
)mlx";
  Play play(source);
  // chain in the error handler goes on to the interpreter's own message.
  EXPECT_EQ(play("take xyzzy"), "error 1 at xyzzy\nI don't know the word \"xyzzy\".\n");
  EXPECT_EQ(play("key"), "error 2 at key\n");
  EXPECT_EQ(play("take key box"), "error 3 at box\n");
  EXPECT_EQ(play("examine"), "error 4 at examine (vowel)\n");
  EXPECT_EQ(play("take blue key"), "error 5 at key\n");
}

const char* const kCycle = R"mlx((adventure cycle 1)
(conjunction and)
(object a (noun a))
(object b (noun b))
(object c (noun c))
(variable mode)
(update (print "U "))
(before (print "B") (print-number $ocount) (print " ")
  (if (and (= mode 1) (= $dobject b)) (finish))
  (if (and (= mode 2) (= $dobject b)) (abort))
  (if (and (= mode 3) (= $dobject b)) (chain))
  (if (= mode 4) (setq $dobject c)))
(after (print "F "))
(action take (verb take) (direct-object optional) (code (print "A") (print-noun $dobject) (print " ")))
(action next-mode (verb mode) (code (setq mode (+ mode 1)) (print "mode ") (print-number mode)))
)mlx";

TEST(TurnCycle, UpdateThenBeforeActionAfterForEachDirectObject) {
  Play play(kCycle);
  EXPECT_EQ(play("take"), "U B0 A F ");
  EXPECT_EQ(play("take a and b and c"), "U B1 Aa F B2 Ab F B3 Ac F ");
  play("mode");  // finish skips the rest of this object's steps
  EXPECT_EQ(play("take a and b and c"), "U B1 Aa F B2 B3 Ac F ");
  play("mode");  // abort skips the rest of the command
  EXPECT_EQ(play("take a and b and c"), "U B1 Aa F B2 ");
  play("mode");  // chain ends the step and goes on with the next
  EXPECT_EQ(play("take a and b and c"), "U B1 Aa F B2 Ab F B3 Ac F ");
  play("mode");  // before may choose another object for the action
  EXPECT_EQ(play("take a"), "U B1 Ac F ");
  // A command that reaches the error handler is no turn: update does not run.
  EXPECT_EQ(play("take d"), "I don't know the word \"d\".\n");
  // A line of nothing but commas and sentence marks has no words: like an
  // empty line, it is no turn and no handler but error runs (the parser
  // fuzzer found it running the handlers with no action).
  for (const char* nothing : {"", ",,,", " . , ! ? "})
    EXPECT_EQ(play(nothing), "I beg your pardon?\n") << nothing;
}

}  // namespace
}  // namespace morlix::runtime::test
