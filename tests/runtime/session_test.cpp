// Saved games, undo, restart, yes-or-no and the loader: the parts of a
// session that keep, take back or refuse a game's state.
#include <gtest/gtest.h>

#include "play.h"

namespace morlix::runtime::test {
namespace {

// The restore action reports the count whether or not the restore worked, so one reply shows both
// the outcome and the state left behind. The show action changes nothing, which the undo tests
// rely on.
const char* const kCounter = R"mlx((adventure counter 1)
(object box (property count 0))
(define (report) (print "count ") (print-number (getp box count)) (terpri))
(action bump (verb bump) (code (setp box count (+ (getp box count) 1)) (report)))
(action show (verb show) (code (report)))
(action save (verb save) (code (if (save) (print "Saved.") (print "Not saved.")) (terpri)))
(action restore (verb restore)
  (code (if (restore) (print "Restored.") (print "Not restored.")) (terpri) (report)))
(action quit (verb quit)
  (code (print "Really? ") (if (yes-or-no) (exit) (progn (print "Fine.") (terpri)))))
(action again (verb again) (code (restart)))
(init (print "Ready.") (terpri))
)mlx";

// Saving and restoring each take two lines: the command stops at the name question, and the next
// line fed is the name, not a command. The count is saved at 1 and bumped to 3, so the 1 printed
// after the restore can only come from the file.
TEST(Session, SaveAndRestoreGoThroughTheStorageByName) {
  Play play(kCounter);
  play("bump");
  EXPECT_EQ(play("save"), "");
  EXPECT_EQ(play.session->waiting(), Waiting::kSaveName);
  EXPECT_EQ(play("slot1"), "Saved.\n");
  ASSERT_EQ(play.storage.files.count("slot1"), 1u);
  play("bump");
  play("bump");
  play("restore");
  EXPECT_EQ(play.session->waiting(), Waiting::kRestoreName);
  EXPECT_EQ(play("slot1"), "Restored.\ncount 1\n");
  // An empty name cancels; an unknown one is refused with a reason.
  play("save");
  EXPECT_EQ(play(""), "Not saved.\n");
  play("restore");
  EXPECT_EQ(play("nothing-here"),
            "[Can't restore nothing-here: there is no saved game of that name.]\nNot restored.\n"
            "count 1\n");
}

TEST(Session, ForeignOrDamagedSaveFilesAreRefusedAndTheGameGoesOn) {
  Play play(kCounter);
  play("bump");
  play("save");
  play("good");
  std::vector<uint8_t> good = play.storage.files["good"];

  // The same game built again with one change is another build.
  std::string changed = kCounter;
  // The 22 is the length of the text searched for, and the replacement is as long. The adventure's
  // name stays the same, so the refusal rests on the build and not on the game. If that text in
  // kCounter is edited, find fails and replace throws.
  changed.replace(changed.find("(init (print \"Ready.\")"), 22, "(init (print \"Ready!\")");
  Play other_build(changed);
  other_build.storage.files["good"] = good;
  other_build("restore");
  EXPECT_EQ(other_build("good"),
            "[Can't restore good: it was saved from another build of this game.]\n"
            "Not restored.\ncount 0\n");

  // This game's action ignores the result of restore, so the interpreter's message is the whole
  // reply.
  Play other_game("(adventure other 1) (action restore (verb restore) (code (restore)))");
  other_game.storage.files["good"] = good;
  other_game("restore");
  EXPECT_EQ(other_game("good"),
            "[Can't restore good: it is a saved game of another game (counter).]\n");

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } bad[] = {
      {"empty", {}},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"a byte changed",
       [&] {
         auto b = good;
         // One flipped bit with the length unchanged, unlike the shortened file above.
         b[b.size() - 8] ^= 1;
         return b;
       }()},
      {"not a save file", std::vector<uint8_t>(100, 'x')},
  };
  for (const auto& b : bad) {
    play.storage.files["bad"] = b.bytes;
    play("bump");
    play("restore");
    std::string out = play("bad");
    EXPECT_NE(out.find("[Can't restore bad: "), std::string::npos) << b.what << ": " << out;
    EXPECT_NE(out.find("Not restored."), std::string::npos) << b.what;
  }
  // One bump at the start and one before each of the four bad files make 5: a refused restore
  // neither resets the count nor loses a bump.
  EXPECT_EQ(play("show"), "count 5\n");
}

TEST(Session, ARestoredFileMayChangeOnlyWhatCodeCanChange) {
  Play play(kCounter);
  play("save");
  play("s");
  std::vector<uint8_t> bytes = play.storage.files["s"];
  // Rewrite the box's class field (a constant of the file) and fix the
  // checksum, as a hand-edited file would: it is still refused.
  const Game& game = *play.game;
  // Both altered states below start from this decoded one, so each differs from a valid save in a
  // single byte.
  DecodedSave clean = decode_save(game, bytes);
  ASSERT_EQ(clean.error, "");
  std::vector<uint8_t> state = clean.state;
  state[game.objects[0].state_at] = 7;
  std::vector<uint8_t> forged = encode_save(game, state, 1);
  // encode_save has built a consistent file around the altered state, so it is the changed
  // constant that is refused, with the same message as for a damaged file.
  EXPECT_EQ(decode_save(game, forged).error, "the file is damaged");
  // A property value is the game's to change.
  state = clean.state;
  state[game.objects[0].state_at + 10] = 42;
  EXPECT_EQ(decode_save(game, encode_save(game, state, 1)).error, "");
}

TEST(Session, UndoTakesBackCommandsThatChangedTheGame) {
  SessionOptions o = Play::default_options();
  // Three bumps bring the count to 3, but only the last two steps are kept: the undos go to 2 and
  // then 1, and the third finds nothing.
  o.undo_depth = 2;
  Play play(kCounter, o);
  play("bump");
  play("bump");
  play("bump");
  play("show");  // changes nothing: not an undo step
  EXPECT_EQ(play("UNDO"), "[Undone: bump]\n");
  EXPECT_EQ(play("show"), "count 2\n");
  EXPECT_EQ(play("undo"), "[Undone: bump]\n");
  EXPECT_EQ(play("undo"), "[Nothing to undo.]\n");  // two levels kept
  EXPECT_EQ(play("show"), "count 1\n");
}

TEST(Session, UndoCanBeTurnedOff) {
  SessionOptions o = Play::default_options();
  o.undo_depth = 0;
  Play play(kCounter, o);
  play("bump");
  // A restart must still work with no undo steps kept. Called directly and not through a command,
  // its text has to be fetched with take_output.
  play.session->restart();
  EXPECT_EQ(play.session->take_output(), "Ready.\n");
  EXPECT_EQ(play("undo"), "[Nothing to undo.]\n");
}

TEST(Session, YesOrNoWaitsForTheAnswerAndExitEndsTheGame) {
  Play play(kCounter);
  EXPECT_EQ(play("quit"), "Really? ");
  EXPECT_EQ(play.session->waiting(), Waiting::kYesOrNo);
  EXPECT_EQ(play("no"), "Fine.\n");
  play("quit");
  // A capital letter alone is taken as yes, and exit itself prints nothing.
  EXPECT_EQ(play("Y"), "");
  EXPECT_TRUE(play.session->finished());
  // Once the game has ended, a command is not run but answered with this hint.
  EXPECT_EQ(play("bump"), "[The game has ended. Type \"undo\" to take back the last command.]\n");
}

TEST(Session, RestartReturnsToTheStateAtStartUp) {
  Play play(kCounter);
  play("bump");
  EXPECT_EQ(play("again"), "Ready.\n");
  EXPECT_EQ(play("show"), "count 0\n");
  // A restart made by the game's own code is an undo step like any other command, so undoing it
  // brings back the count of 1.
  EXPECT_EQ(play("undo"), "[Undone: again]\n");
  EXPECT_EQ(play("show"), "count 1\n");
  play.session->restart();
  EXPECT_EQ(play.session->take_output(), "Ready.\n");
  EXPECT_EQ(play("show"), "count 0\n");
}

TEST(Session, OutputWrapsAtTheWidth) {
  SessionOptions o = Play::default_options();
  // "The quick brown fox" takes 19 columns, and "jumps" would pass 20, so it starts the next line.
  // The 27-letter word fits no line: it is left whole and the text after it wraps.
  o.width = 20;
  Play play(R"mlx((adventure w 1)
(init (print "The quick brown fox jumps over the lazy dog near the riverbank.") (terpri)
      (print "Short.") (terpri) (print "Averyveryverylongwordindeed and more")))mlx",
            o);
  EXPECT_EQ(play.opening,
            "The quick brown fox\njumps over the lazy\ndog near the\nriverbank.\nShort.\n"
            "Averyveryverylongwordindeed\nand more");
}

TEST(Output, WrappingAMegabyteWithoutSpacesIsLinear) {
  // Each byte past the width searched the whole line for a space: 1 MiB
  // without one took minutes at 80 columns.
  Output out(80);
  const std::string word(Output::kLimit - 100, 'x');
  EXPECT_TRUE(out.print("a " + word + " b c"));
  EXPECT_EQ(out.take(), "a\n" + word + "\nb c");
  for (int i = 0; i < 20000; ++i)
    out.print("word ");
  const std::string text = out.take();
  size_t longest = 0;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = std::min(text.find('\n', start), text.size());
    longest = std::max(longest, end - start);
  }
  EXPECT_EQ(longest, 79u);
}

TEST(Session, TheTurnThatPrintsTooMuchEndsWithItsRunTimeError) {
  // Past 1 MiB the game's text stops; the message saying so has room kept
  // for it, on a line of its own, and a second command on the line is told
  // the same, not silently dropped.
  Play play(R"mlx((adventure loud 1)
(action shout (verb shout) (code (while 1 (print "aaaaaaa "))))
)mlx");
  const std::string out = play("shout. shout");
  const std::string error =
      "[Run-time error in action 1 at code offset 7: the turn printed too much text]\n";
  ASSERT_GT(out.size(), Output::kLimit);
  EXPECT_LE(out.size(), Output::kLimit + Output::kReserve);
  EXPECT_EQ(out.substr(out.size() - 2 * error.size() - 1), "\n" + error + error);
  EXPECT_EQ(play("shout").substr(Output::kLimit), "\n" + error);
}

TEST(Loader, OnlyFilesThatPassTheCheckLoad) {
  std::vector<uint8_t> bytes = compile("(adventure a 1) (init (print \"hi\"))");
  EXPECT_TRUE(load_game(bytes).game);
  // A file short by its last byte must give no game and at least one error to show.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  LoadResult r = load_game(cut);
  EXPECT_FALSE(r.game);
  EXPECT_FALSE(r.errors.empty());
  EXPECT_FALSE(load_game(std::vector<uint8_t>{}).game);
  std::vector<uint8_t> flipped = bytes;
  flipped[3] ^= 0xFF;  // the magic
  EXPECT_FALSE(load_game(flipped).game);
}

TEST(Session, TheGameWaitsForTheRightThingAndResumesWhereItStopped) {
  // A yes-or-no in a loop inside a nested call: the machine keeps its
  // frames while it waits.
  Play play(R"mlx((adventure ask 1)
(variable n)
(define (ask k &aux r) (print "? ") (setq r (yes-or-no)) (if r (+ k 1) k))
(define (count &aux i total)
  (setq i 0) (setq total 0)
  (while (< i 3) (setq total (ask total)) (setq i (+ i 1)))
  total)
(init (print-number (count)))
)mlx");
  // The init handler runs while Play is being constructed, so the opening already ends at the
  // first question.
  EXPECT_EQ(play.opening, "? ");
  EXPECT_EQ(play("yes"), "? ");
  EXPECT_EQ(play("no"), "? ");
  // The total goes from 0 to 1 with "yes", stays at 1 with "no" and reaches 2 with "y". It is
  // printed only after the third answer, so `i`, `total` and `k` must all survive each wait.
  EXPECT_EQ(play("y"), "2");
  EXPECT_EQ(play.session->waiting(), Waiting::kCommand);
}

}  // namespace
}  // namespace morlix::runtime::test
