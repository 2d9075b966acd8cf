// morlixrun as a program: its command line, scripts and transcripts,
// walkthrough reports and exit status, and saved games in real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/command.h"
#include "play.h"

namespace morlix::runtime::test {
namespace {

namespace fs = std::filesystem;

// The outcome of one command. The status stays -1 unless the process exited by itself, so a crash
// cannot be mistaken for an exit status.
struct Ran {
  int status = -1;
  std::string out;
};

class MorlixrunCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests that run at the same time out of each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("morlixrun-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left over from an earlier process with the same number would bring old saves and
    // logs into the test, so it is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<uint8_t> bytes = compile(R"mlx((adventure cli 1)
(object box (property count 0))
(action bump (verb bump) (code (setp box count (+ (getp box count) 1))
  (print "count ") (print-number (getp box count)) (terpri)))
(action roll (verb roll) (code (print-number (rand 1000)) (terpri)))
(action save-game (verb save) (code (if (save) (print "Saved.") (print "Not saved.")) (terpri)))
(action restore-game (verb restore)
  (code (if (restore) (print "Restored.") (print "Not restored.")) (terpri)))
(action end-game (verb end) (code (print "The end.") (terpri) (exit)))
(init (randomize) (print "Hello.") (terpri))
)mlx");
    write("game.dat", std::string(bytes.begin(), bytes.end()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs morlixrun in the test's directory with the arguments and input.
  Ran run(const std::string& args, const std::string& input = "") {
    return shell("'" MORLIXRUN_PATH "' " + args, input);
  }
  // Runs a shell command line in the test's directory.
  Ran shell(const std::string& line, const std::string& input = "") {
    write("input.txt", input);
    std::string command = "cd '" + dir_.string() + "' && " + line + " <input.txt 2>&1";
    morlix::test::CommandResult ran = morlix::test::run_command(command);
    Ran r;
    r.out = std::move(ran.out);
    r.status = ran.status;
    return r;
  }

  fs::path dir_;
};

TEST_F(MorlixrunCli, CommandLine) {
  Ran help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: morlixrun [OPTION]... GAME.dat"), std::string::npos);
  EXPECT_EQ(run("--version").out, "morlixrun version 1.2\n");
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("--seed x game.dat").status, 2);
  EXPECT_EQ(run("--frobnicate game.dat").status, 2);
  Ran missing = run("nothing.dat");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("cannot open 'nothing.dat'"), std::string::npos);
  // A data file is a regular file: an endless device, or a FIFO no one
  // writes to, is refused at once.
  Ran endless = run("/dev/zero");
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.out.find("'/dev/zero' is not a regular file"), std::string::npos);
  ASSERT_EQ(::mkfifo((dir_ / "fifo.dat").c_str(), 0600), 0);
  Ran fifo = run("fifo.dat");
  EXPECT_EQ(fifo.status, 1);
  EXPECT_NE(fifo.out.find("'fifo.dat' is not a regular file (a FIFO)"), std::string::npos);
  write("bad.dat", "not a data file at all");
  Ran bad = run("bad.dat");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("bad.dat is not a game this interpreter can run:"), std::string::npos);
}

TEST_F(MorlixrunCli, PlaysStandardInputAndScriptsWithTranscripts) {
  // Each turn's text ends with an empty line before the next prompt.
  EXPECT_EQ(run("game.dat", "bump\nbump\n").out, "Hello.\n\ncount 1\n\ncount 2\n\n");
  write("script.txt", "bump\nundo\nbump\n");
  Ran script = run("--script script.txt --transcript log.txt game.dat");
  EXPECT_EQ(script.status, 0);
  EXPECT_EQ(script.out,
            "Hello.\n\n> bump\ncount 1\n\n> undo\n[Undone: bump]\n\n> bump\ncount 1\n\n> ");
  EXPECT_EQ(read("log.txt"),
            "Hello.\n\n> bump\ncount 1\n\n> undo\n[Undone: bump]\n\n> bump\ncount 1\n\n");
  // The move that ends the game is shown, and nothing is read after it.
  EXPECT_EQ(run("game.dat", "bump\nend\nbump\n").out, "Hello.\n\ncount 1\n\nThe end.\n\n");
  write("ending.txt", "end\nbump\n");
  EXPECT_EQ(run("--script ending.txt game.dat").out, "Hello.\n\n> end\nThe end.\n\n");
}

// The game calls (randomize) when it starts, so equal output also shows that a given seed holds in
// spite of that call.
TEST_F(MorlixrunCli, ASeedRepeatsTheRandomNumbers) {
  std::string rolls = "roll\nroll\nroll\nroll\n";
  EXPECT_EQ(run("--seed 42 game.dat", rolls).out, run("--seed 42 game.dat", rolls).out);
  EXPECT_NE(run("--seed 42 game.dat", rolls).out, run("--seed 43 game.dat", rolls).out);
}

TEST_F(MorlixrunCli, WalkthroughFailuresAreReportedWithTheirCommand) {
  // A plain line must equal the game's text, a line after "~" gives text to look for, and one
  // between slashes is a pattern. The greeting before the first command is checked but not counted
  // as a step.
  write("pass.walk", "Hello.\n> bump\ncount 1\n> bump\n~ count 2\n");
  Ran pass = run("--test pass.walk game.dat");
  EXPECT_EQ(pass.status, 0) << pass.out;
  EXPECT_EQ(pass.out, "pass.walk: 2 steps, 0 failed\n");
  write("fail.walk", "Hello.\n> bump\ncount 7\n> bump\n/^count [0-1]$/\n");
  Ran fail = run("--test fail.walk game.dat");
  EXPECT_EQ(fail.status, 1);
  // The reported line is that of the expectation, 3 and 5, not of the command above it. The second
  // step still runs after the first has failed, which is why its count is 2.
  EXPECT_EQ(fail.out,
            "fail.walk:3: > bump\n  expected the text:\n    count 7\n  got:\n    count 1\n"
            "fail.walk:5: > bump\n  expected a text matching:\n    /^count [0-1]$/\n  got:\n"
            "    count 2\nfail.walk: 2 steps, 2 failed\n");
  // The bracket is never closed, so the pattern itself is invalid, and that too ends with status
  // 1.
  write("broken.walk", "> bump\n/[/\n");
  EXPECT_EQ(run("--test broken.walk game.dat").status, 1);
}

TEST_F(MorlixrunCli, SavedGamesAreFilesAndBadOnesAreRefused) {
  EXPECT_EQ(run("game.dat", "bump\nbump\nsave\nslot.sav\n").out,
            "Hello.\n\ncount 1\n\ncount 2\n\nSaved.\n\n");
  ASSERT_TRUE(fs::exists(dir_ / "slot.sav"));
  EXPECT_EQ(run("game.dat", "restore\nslot.sav\nbump\n").out, "Hello.\n\nRestored.\n\ncount 3\n\n");
  std::string damaged = read("slot.sav");
  damaged[damaged.size() / 2] ^= 0x40;
  write("damaged.sav", damaged);
  EXPECT_EQ(
      run("game.dat", "bump\nrestore\ndamaged.sav\nbump\n").out,
      "Hello.\n\ncount 1\n\n[Can't restore damaged.sav: the file is damaged.]\nNot restored.\n\n"
      "count 2\n\n");
  EXPECT_EQ(
      run("game.dat", "save\nno-such-dir/x.sav\n").out,
      "Hello.\n\n[Can't save to no-such-dir/x.sav: No such file or directory.]\nNot saved.\n\n");
}

TEST_F(MorlixrunCli, ASaveReplacesOnlyASavedGameAndFollowsNoPlantedLink) {
  write("game.mlx", "(adventure cli 1)\n");
  const std::string data = read("game.dat");
  fs::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::pair<const char*, const char*> refused[] = {
      {"game.mlx", "the file exists and is not a saved game"},
      {"game.dat", "the file exists and is not a saved game"},
      {"folder", "it is not a file"},
      {"fifo", "it is not a file"},
  };
  for (const auto& [name, why] : refused)
    EXPECT_EQ(run("game.dat", std::string("save\n") + name + "\n").out,
              "Hello.\n\n[Can't save to " + std::string(name) + ": " + why + ".]\nNot saved.\n\n")
        << name;
  EXPECT_EQ(read("game.mlx"), "(adventure cli 1)\n");
  EXPECT_EQ(read("game.dat"), data);
  // A saved game is replaced; a link planted where a temporary file might
  // go is not written through.
  ASSERT_EQ(run("game.dat", "save\nslot.sav\n").out, "Hello.\n\nSaved.\n\n");
  fs::create_symlink("game.mlx", dir_ / "slot.sav.tmp");
  EXPECT_EQ(run("game.dat", "bump\nsave\nslot.sav\n").out, "Hello.\n\ncount 1\n\nSaved.\n\n");
  EXPECT_EQ(read("game.mlx"), "(adventure cli 1)\n");
  EXPECT_EQ(run("game.dat", "restore\nslot.sav\nbump\n").out, "Hello.\n\nRestored.\n\ncount 2\n\n");
  // Restoring from something that is not a file is refused at once.
  EXPECT_EQ(run("game.dat", "restore\nfifo\n").out,
            "Hello.\n\n[Can't restore fifo: it is not a file.]\nNot restored.\n\n");
  // No temporary file is left behind.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp") &&
                 !fs::is_symlink(entry.symlink_status()))
        << entry.path();
}

TEST_F(MorlixrunCli, ATranscriptIsNeverAnInputAndAnEmptyWalkthroughFails) {
  write("pass.walk", "Hello.\n> bump\ncount 1\n");
  write("script.txt", "bump\n");
  fs::create_hard_link(dir_ / "pass.walk", dir_ / "linked.walk");
  const std::string data = read("game.dat");
  const std::pair<std::string, std::string> refused[] = {
      {"--test pass.walk --transcript pass.walk game.dat", "the walkthrough (pass.walk)"},
      {"--test pass.walk --transcript linked.walk game.dat", "the walkthrough (pass.walk)"},
      {"--script script.txt --transcript script.txt game.dat", "the script (script.txt)"},
      {"--test pass.walk --transcript game.dat game.dat", "the game (game.dat)"},
      {"--transcript input.txt game.dat", "standard input"},
  };
  for (const auto& [args, what] : refused) {
    const std::string transcript = args.substr(
        args.find("--transcript ") + 13,
        args.find(' ', args.find("--transcript ") + 13) - args.find("--transcript ") - 13);
    Ran r = run(args, "bump\n");
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out,
              "morlixrun: won't write the transcript to " + transcript + ": it is " + what + "\n")
        << args;
  }
  EXPECT_EQ(read("pass.walk"), "Hello.\n> bump\ncount 1\n");
  EXPECT_EQ(read("script.txt"), "bump\n");
  EXPECT_EQ(read("game.dat"), data);
  // A walkthrough with nothing to play or check is no pass.
  for (const char* text : {"", "# only a comment\n\n"}) {
    write("empty.walk", text);
    Ran r = run("--test empty.walk game.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "empty.walk: no steps: the walkthrough holds no command and no expected text\n");
  }
}

TEST_F(MorlixrunCli, PatternsMatchLongLinesInLinearTime) {
  // A line of 40000 bytes: std::regex recursed once per character on it.
  std::vector<uint8_t> bytes = compile(R"mlx((adventure long 1)
(variable i)
(action shout (verb shout)
  (code (setq i 0) (while (< i 10000) (print "aaaa") (setq i (+ i 1))) (print "z") (terpri)))
)mlx");
  write("long.dat", std::string(bytes.begin(), bytes.end()));
  write("long.walk", "> shout\n/.*z/\n/^a+z$/\n/(a|aa)*z/\n> shout\n/.*y/\n/\\S+b/\n");
  Ran r = run("--test long.walk long.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("long.walk:6: > shout\n  expected a text matching:\n    /.*y/\n"),
            std::string::npos)
      << r.out.substr(0, 300);
  EXPECT_NE(r.out.find("long.walk:7: > shout\n  expected a text matching:\n    /\\S+b/\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("long.walk: 2 steps, 2 failed\n"), std::string::npos);
  // What RE2 cannot match in linear time (a backreference) is no pattern.
  write("back.walk", "> shout\n/(a)\\1/\n");
  r = run("--test back.walk long.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("back.walk:2: not a pattern: ", 0), 0u) << r.out;
}

TEST_F(MorlixrunCli, EndlessInputsAreRefusedOrReadInBoundedMemory) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A walkthrough is a file: a device or a FIFO is refused unread.
  EXPECT_EQ(run("--test /dev/zero game.dat").out,
            "morlixrun: '/dev/zero' is not a regular file (a character device)\n");
  EXPECT_EQ(run("--test fifo game.dat").out, "morlixrun: 'fifo' is not a regular file (a FIFO)\n");
  EXPECT_EQ(run("--script . game.dat").out, "morlixrun: '.' is a directory\n");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
#endif
#endif
  // A line of 300 MB, on standard input or as a script, read with 200 MB of
  // address space: it is cut as it is read, and the next line is played.
  for (const char* how : {"", "--script /dev/stdin "}) {
    Ran r = shell(std::string("{ ulimit -v 200000; (head -c 300000000 /dev/zero; printf "
                              "'\\nbump\\n') | '") +
                  MORLIXRUN_PATH "' " + how + "game.dat; }");
    EXPECT_EQ(r.status, 0) << how << r.out.substr(0, 200);
    EXPECT_NE(r.out.find("count 1\n"), std::string::npos) << how;
  }
}

TEST_F(MorlixrunCli, TheSymbolFileNamesTheRoutineAndLineOfARunTimeError) {
  write("bad.mlx",
        "(adventure bad 1)\n"
        "(define (half n)\n"
        "  (/ 10 n))\n"
        "(action split (verb split) (code (print-number (half 0))))\n");
  Ran build = shell("'" MORLIX_PATH "' build bad.mlx");
  ASSERT_EQ(build.status, 0) << build.out;
  EXPECT_EQ(run("bad.dat", "split\n").out,
            "[Run-time error in function half at bad.mlx:3, code offset 6: division by zero]\n\n");
  EXPECT_EQ(run("--trace bad.dat", "split\n").out,
            "[trace] action split at bad.mlx:4, code offset 8\n"
            "[trace]   function half at bad.mlx:2, code offset 1\n"
            "[Run-time error in function half at bad.mlx:3, code offset 6: division by zero]\n\n");
  // The same bytes written again later (morlixc after morlix build) keep
  // their symbol file, however old it looks.
  fs::last_write_time(dir_ / "bad.sym",
                      fs::last_write_time(dir_ / "bad.dat") - std::chrono::hours(1));
  EXPECT_EQ(run("bad.dat", "split\n").out,
            "[Run-time error in function half at bad.mlx:3, code offset 6: division by zero]\n\n");
  // A symbol file of another build is not used.
  write("other.mlx", "(adventure other 1)\n(action wait (verb wait) (code (print \"z\")))\n");
  ASSERT_EQ(shell("'" MORLIX_PATH "' build other.mlx").status, 0);
  fs::copy_file(dir_ / "other.sym", dir_ / "bad.sym", fs::copy_options::overwrite_existing);
  EXPECT_EQ(run("bad.dat", "split\n").out,
            "morlixrun: bad.sym was written for another build of bad.dat: not used\n"
            "[Run-time error in function 1 at code offset 6: division by zero]\n\n");
}

// The symbol file is read only when a run-time error is named, never waited
// on, bounded, and what it says is escaped before it reaches the terminal.
TEST_F(MorlixrunCli, TheSymbolFileIsReadWhenNeededAndNeverTrusted) {
  write("bad.mlx",
        "(adventure bad 1)\n"
        "(action split (verb split) (code (print-number (/ 10 0))))\n"
        "(action wait (verb wait) (code (print \"z\") (terpri)))\n");
  ASSERT_EQ(shell("'" MORLIX_PATH "' build bad.mlx").status, 0);
  const std::string good = read("bad.sym");
  const std::string plain = "[Run-time error in action 1 at code offset 5: division by zero]\n\n";
  struct Case {
    const char* what;
    std::string make;  // a shell command that puts the symbol file in place
    std::string told;  // what morlixrun says of it
  };
  const Case cases[] = {
      {"a FIFO", "rm -f bad.sym && mkfifo bad.sym",
       "'bad.sym' is not a regular file (a FIFO): not used\n"},
      {"/dev/zero", "rm -f bad.sym && ln -s /dev/zero bad.sym",
       "'bad.sym' is not a regular file (a character device): not used\n"},
      {"past the bound", "rm -f bad.sym && truncate -s 20M bad.sym",
       "'bad.sym' is longer than 16777216 bytes: not used\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(shell(c.make).status, 0) << c.what;
    // A game that names no error never looks at the file.
    EXPECT_EQ(run("bad.dat", "wait\n").out, "z\n\n") << c.what;
    EXPECT_EQ(run("bad.dat", "split\n").out, "morlixrun: " + c.told + plain) << c.what;
  }
  // A forged symbol file cannot send escapes to the terminal.
  fs::remove(dir_ / "bad.sym");
  std::string forged = good;
  const size_t name = forged.find("\"name\":\"split\"", forged.find("\"routines\""));
  ASSERT_NE(name, std::string::npos);
  forged.replace(name, 14, "\"name\":\"\\u001b]0;owned\\u0007\\u009b2J\"");
  write("bad.sym", forged);
  EXPECT_EQ(run("bad.dat", "split\n").out,
            "[Run-time error in action \\x1b]0;owned\\x07\\xc2\\x9b2J at bad.mlx:2, code offset 5: "
            "division by zero]\n\n");
}

}  // namespace
}  // namespace morlix::runtime::test
