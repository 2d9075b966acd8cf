// `morlix` run as an author runs it, in a directory of its own: the whole
// standard error of each mistake the issue tracker was told about, the
// exit status, the files written, and the data file beside morlixc's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the command-line tools through the shell in a temporary directory and compares exit status,
// output and written files with what an author should see. A test fills a Project from a map of
// file names to contents, runs commands in it, and checks the returned Outcome or the files left
// behind. Many start from the small game in kGame, with one file replaced through with(). The
// expected messages quote source lines with their line and column, so editing a source text here
// means editing the messages that point into it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads in binary, so comparisons see the bytes as written. A file that can't be opened gives an
// empty string; check exists() first where a missing file must be told from an empty one.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Project {
 public:
  explicit Project(const std::map<std::string, std::string>& files) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/morlix-cli-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    for (const auto& [name, text] : files) {
      // For "game/main.mlx" this creates the game directory; for a plain "main.mlx" the parent is
      // dir_ itself, which already exists and is accepted.
      fs::create_directories((dir_ / name).parent_path());
      // The stream is a temporary, closed at the end of the statement, so the text is on disk
      // before a command can read it.
      std::ofstream(dir_ / name, std::ios::binary) << text;
    }
  }
  ~Project() { fs::remove_all(dir_); }

  // Runs a command line in the project's directory.
  Outcome run(const std::string& command) const {
    const std::string line = "cd '" + dir_.string() + "' && " + command + " >out.txt 2>err.txt";
    const int raw = std::system(line.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir_ / "out.txt");
    r.err = slurp(dir_ / "err.txt");
    return r;
  }
  Outcome morlix(const std::string& args) const {
    return run(std::string(MORLIX_PATH) + " " + args);
  }
  bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
  fs::path path(const std::string& name) const { return dir_ / name; }
  std::string file(const std::string& name) const { return slurp(dir_ / name); }
  void append(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::app) << text;
  }

 private:
  fs::path dir_;
};

// A three-file game, as a new author lays it out: `morlix build
// game/main.mlx` from the project's root.
const std::map<std::string, std::string> kGame = {
    {"game/main.mlx",
     "; the main file\n"
     "(adventure demo 1)\n"
     "@rooms.mlx\n"
     "@util.mlx\n"
     "(init (say \"Welcome.\"))\n"},
    {"game/rooms.mlx",
     "(property description)\n"
     "(object hall\n"
     "  (noun hall)\n"
     "  (property description \"A hall.\"))\n"},
    {"game/util.mlx",
     "(define (say msg)\n"
     "  (print msg)\n"
     "  (terpri))\n"
     "(action look\n"
     "  (verb look)\n"
     "  (code (say \"You look.\")))\n"},
};

// Takes the map by value, so kGame itself is never changed. An existing name is replaced and a new
// one added; calls can be nested to change two files.
std::map<std::string, std::string> with(std::map<std::string, std::string> files,
                                        const std::string& name, const std::string& text) {
  files[name] = text;
  return files;
}

TEST(MorlixBuild, CleanGameIsQuietWritesDataAndSymbolsAndMatchesMorlixc) {
  Project p(kGame);
  const Outcome r = p.morlix("build game/main.mlx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  // The whole line is compared, counts included: changing the statements in kGame can change the
  // 21 bytes of code expected here.
  EXPECT_EQ("morlix build: wrote game/main.dat (1 object, 2 actions, 21 bytes of code)\n", r.out);
  ASSERT_TRUE(p.exists("game/main.sym"));
  EXPECT_NE(std::string::npos, p.file("game/main.sym").find("\"morlix-symbols\""));
  // morlixc opens includes from where it runs: from the game's directory it
  // reads the same files, and writes the same bytes.
  ASSERT_EQ(0, p.run("cd game && " + std::string(MORLIXC_PATH) + " main ref").status);
  EXPECT_EQ(p.file("game/ref.dat"), p.file("game/main.dat"));

  // The symbol file takes its name from the -o file, out.dat giving out.sym. With -v the
  // compiler's progress and statistics lines appear too, which the exact comparison above shows a
  // plain build keeps back.
  const Outcome verbose = p.morlix("build -v -o out.dat game/main.mlx");
  EXPECT_EQ(0, verbose.status);
  EXPECT_NE(std::string::npos, verbose.out.find("[ including rooms.mlx ]\n"));
  EXPECT_NE(std::string::npos, verbose.out.find("[ errors:     0 ]\n"));
  EXPECT_TRUE(p.exists("out.dat"));
  EXPECT_TRUE(p.exists("out.sym"));
}

// Each mistake: one message, at the place it was made, naming the file.
struct Mistake {
  // Shown when a check fails, to tell which case it was.
  const char* what;
  // Path of the kGame file that `text` replaces; the others stay as they are, and the message may
  // point into one of those.
  std::string file;
  std::string text;
  std::string err;
};

// The mistakes themselves are cases of their own, with the whole standard
// error of each (tests/frontend/cases/); here, a project laid out in a
// folder, where every file is named by its path from where morlix runs, and
// a message that names the folders searched, the source tree's among them.
TEST(MorlixBuild, EachMistakeGivesOneLocatedMessage) {
  const std::vector<Mistake> mistakes = {
      {"an error inside an include file names the file", "game/rooms.mlx",
       "(property description)\n"
       "(object hall\n"
       "  (nuon hall)\n"
       "  (property description \"A hall.\"))\n",
       "game/rooms.mlx:3:4: error: unknown object clause \"nuon\"; did you mean \"noun\"?\n"
       "    3 |   (nuon hall)\n"
       "      |    ^~~~\n"
       "game/rooms.mlx:3:13: note: the compiler stops here: nothing after this is compiled\n"
       "    3 |   (nuon hall)\n"
       "      |             ^\n"},
      {"an include file that is not there", "game/main.mlx",
       "(adventure demo 1)\n"
       "@room.mlx\n",
       "game/main.mlx:2:1: error: cannot find include file \"room.mlx\": looked in \"game\" "
       "and \"" MORLIX_SOURCE_DIR "\"\n"
       "    2 | @room.mlx\n"
       "      | ^~~~~~~~~\n"},
  };
  for (const Mistake& m : mistakes) {
    Project p(with(kGame, m.file, m.text));
    const Outcome r = p.morlix("build game/main.mlx");
    EXPECT_EQ(1, r.status) << m.what;
    const std::string summary_start = "morlix build: game/main.mlx: 1 error";
    ASSERT_NE(std::string::npos, r.err.find(summary_start)) << m.what << "\n" << r.err;
    EXPECT_EQ(m.err, r.err.substr(0, r.err.find(summary_start))) << m.what;
    EXPECT_EQ("", r.out) << m.what;
    EXPECT_FALSE(p.exists("game/main.dat")) << m.what;
  }
}

// Its definitions, read again, are one warning at the directive, not one
// per definition pointing at itself.
TEST(MorlixBuild, AFileIncludedTwiceIsOneWarningAtTheSecondDirective) {
  // inc.mlx defines a function and an object, so one warning per definition would make two. The
  // single warning expected stands at the second directive, with a note at the first, and the
  // build still succeeds.
  Project p({{"main.mlx", "(adventure demo 1)\n@inc.mlx\n@inc.mlx\n(init (f))\n"},
             {"inc.mlx", "(define (f)\n  (print 1))\n(object box (noun box))\n"}});
  const Outcome r = p.morlix("build main.mlx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "main.mlx:3:1: warning: \"inc.mlx\" is included again, so each of its definitions is "
      "given again [-Wredefinition]\n"
      "    3 | @inc.mlx\n"
      "      | ^~~~~~~~\n"
      "main.mlx:2:1: note: it is first included here\n"
      "    2 | @inc.mlx\n"
      "      | ^~~~~~~~\n",
      r.err);
}

TEST(MorlixBuild, WarningsHaveNamesAndWerrorFailsTheBuild) {
  Project p(with(with(kGame, "game/rooms.mlx",
                      "(property description)\n"
                      "(object hall\n"
                      "  (noun hall)\n"
                      "  (property description \"A hall.\"))\n"
                      "(object hall (noun room))\n"),
                 "game/extra.mlx", ""));
  const std::string expected =
      "game/rooms.mlx:5:9: warning: object \"hall\" is defined again; this definition replaces "
      "the earlier one [-Wredefinition]\n"
      "    5 | (object hall (noun room))\n"
      "      |         ^~~~\n"
      "game/rooms.mlx:2:9: note: the earlier definition is here\n"
      "    2 | (object hall\n"
      "      |         ^~~~\n";
  Outcome r = p.morlix("build game/main.mlx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(expected, r.err);
  EXPECT_NE(std::string::npos, r.out.find(", 1 warning\n"));
  r = p.morlix("build -Wno-redefinition game/main.mlx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
  // The same finding now stops the build: the word warning becomes error, the tag becomes
  // -Werror=redefinition, and the status goes from 0 to 1.
  r = p.morlix("build --werror game/main.mlx");
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("error: object \"hall\" is defined again"));
  EXPECT_NE(std::string::npos, r.err.find("[-Werror=redefinition]"));
  // An unknown warning name is a wrong command line, status 2, as distinct from a build that fails
  // with 1.
  EXPECT_EQ(2, p.morlix("build -Wno-such-thing game/main.mlx").status);
}

TEST(MorlixBuild, PropertyPastTheLimitIsAWarning) {
  std::string rooms = "(object hall (noun hall)\n";
  for (int i = 1; i <= 51; ++i)
    rooms += "  (property p" + std::to_string(i) + " " + std::to_string(i) + ")\n";
  rooms += ")\n";
  Project p(with(kGame, "game/rooms.mlx", rooms));
  const Outcome r = p.morlix("build game/main.mlx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "game/rooms.mlx:52:13: warning: property \"p51\" of \"hall\" is dropped: an object holds "
      "at most 50 properties, inherited ones included [-Wproperty-limit]\n"
      "   52 |   (property p51 51)\n"
      "      |             ^~~\n",
      r.err);
}

TEST(MorlixBuild, IncludeDirectoriesAreSearchedAfterTheIncludingFile) {
  Project p({{"game/main.mlx", "(adventure demo 1)\n@std.mlx\n(init (greet))\n"},
             {"lib/std.mlx", "(define (greet) (print \"hi\"))\n"}});
  // There is no std.mlx beside main.mlx, so without -I the include can't be found and the build
  // fails.
  EXPECT_EQ(1, p.morlix("build game/main.mlx").status);
  // lib is relative to the directory the command runs in, the project's root, and not to game/.
  // The option is accepted with a space before the directory and, below, without one.
  const Outcome r = p.morlix("build -I lib game/main.mlx");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_TRUE(p.exists("game/main.dat"));
  EXPECT_EQ(0, p.morlix("build -Ilib -o x.dat game/main.mlx").status);
  // The name without its extension, as morlixc takes it.
  EXPECT_EQ(0, p.morlix("build -I lib game/main").status);
}

TEST(MorlixBuild, AnIncludeThatIsNoFileIsRefusedByItsNameUnread) {
  Project p(std::map<std::string, std::string>{});
  ASSERT_EQ(::mkfifo(p.path("fifo.mlx").c_str(), 0600), 0);
  fs::create_directory(p.path("folder.mlx"));
  struct Case {
    std::string include;
    std::string input;  // standard input
    std::string message;
  };
  const Case cases[] = {
      {"/dev/zero", "", "'/dev/zero' is not a regular file (a character device)"},
      {"fifo.mlx", "", "'fifo.mlx' is not a regular file (a FIFO)"},
      {"/dev/stdin", "</dev/zero", "'/dev/stdin' is not a regular file (a character device)"},
      {"/dev/stdin", "</dev/null", "'/dev/stdin' is not a regular file (a character device)"},
      {"folder.mlx", "", "'folder.mlx' is not a regular file (a directory)"},
  };
  for (const Case& c : cases) {
    std::ofstream(p.path("bad.mlx")) << "(adventure demo 1)\n@" << c.include << "\n";
    const Outcome r = p.morlix("build bad.mlx " + c.input);
    EXPECT_EQ(1, r.status) << c.include;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "bad.mlx:2:1: error: cannot read include file \"" + c.include + "\": " + c.message)
        << c.include;
  }
  // A file that opens but cannot be read is named.
  std::ofstream(p.path("bad.mlx")) << "(adventure demo 1)\n@/proc/self/mem\n";
  Outcome r = p.morlix("build bad.mlx");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "bad.mlx:2:1: error: cannot read '/proc/self/mem': Input/output error");
  // And so is a main file that is no file.
  r = p.morlix("build fifo.mlx");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(r.err,
            "fifo.mlx: error: cannot open the source file: 'fifo.mlx' is not a regular file (a "
            "FIFO)\nmorlix build: fifo.mlx: 1 error; no data file written\n");
}

TEST(MorlixBuild, NoOutputIsAnInputAndAFailedWriteReplacesNothing) {
  Project p({{"game.mlx", "(adventure demo 1)\n@inc.mlx\n(init (say \"Welcome.\"))\n"},
             {"inc.mlx", "(define (say s) (print s))\n"}});
  fs::create_symlink("game.mlx", p.path("link.mlx"));
  fs::create_hard_link(p.path("inc.mlx"), p.path("hard.mlx"));
  const std::pair<std::string, std::string> refused[] = {
      {"-o game.mlx", "the data file to game.mlx: it is the source file game.mlx"},
      {"-o inc.mlx", "the data file to inc.mlx: it is the include file inc.mlx"},
      {"-o link.mlx", "the data file to link.mlx: it is the source file game.mlx"},
      {"-o hard.mlx", "the data file to hard.mlx: it is the include file inc.mlx"},
      {"-o game.x", "the symbol file to game.sym: it is the source file game.mlx"},
      {"-o out.sym",
       "the symbol file to out.sym: it is the data file; name the data file otherwise, or pass "
       "--no-symbols"},
  };
  // -o game.x puts the symbol file at game.sym, here a link to the source.
  fs::create_symlink("game.mlx", p.path("game.sym"));
  for (const auto& [option, message] : refused) {
    const Outcome r = p.morlix("build " + option + " game.mlx");
    EXPECT_EQ(1, r.status) << option;
    EXPECT_EQ("morlix build: won't write " + message + "; nothing written\n", r.err) << option;
  }
  fs::remove(p.path("game.sym"));
  EXPECT_EQ(p.file("game.mlx"), "(adventure demo 1)\n@inc.mlx\n(init (say \"Welcome.\"))\n");
  EXPECT_EQ(p.file("inc.mlx"), "(define (say s) (print s))\n");

  // A good build, then failing ones: past a file size limit, on a full
  // device behind a link, with the symbol file's place taken by a folder.
  // The data and symbol files stay the good build's, and no temporary file
  // is left.
  ASSERT_EQ(0, p.morlix("build game.mlx").status);
  const std::string data = p.file("game.dat"), symbols = p.file("game.sym");
  p.append("inc.mlx", "(property text)\n(object note (noun note) (property text \"" +
                          std::string(3000, 'x') + "\"))\n");
  Outcome r = p.run("(ulimit -f 2; " MORLIX_PATH " build game.mlx)");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("morlix build: cannot write game.dat: File too large\n", r.err);
  fs::create_symlink("/dev/full", p.path("full.dat"));
  r = p.morlix("build -o full.dat game.mlx");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("morlix build: cannot write full.dat: No space left on device\n", r.err);
  fs::rename(p.path("game.sym"), p.path("kept.sym"));
  fs::create_directory(p.path("game.sym"));
  r = p.morlix("build game.mlx");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("morlix build: cannot write game.sym: Is a directory\n", r.err);
  fs::remove(p.path("game.sym"));
  fs::rename(p.path("kept.sym"), p.path("game.sym"));
  EXPECT_EQ(data, p.file("game.dat"));
  EXPECT_EQ(symbols, p.file("game.sym"));
  EXPECT_TRUE(fs::is_symlink(p.path("full.dat")));
  for (const auto& entry : fs::directory_iterator(p.path(".")))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
  // A build through a link replaces the file it leads to, and keeps the link.
  fs::create_symlink("game.dat", p.path("via.dat"));
  EXPECT_EQ(0, p.morlix("build -o via.dat game.mlx").status);
  EXPECT_TRUE(fs::is_symlink(p.path("via.dat")));
  EXPECT_NE(data, p.file("game.dat"));
}

// The symbol file goes to the disk a piece at a time as it is made: one cut
// short part way (here by a file size limit that the data file is well
// within) replaces neither file, and leaves no temporary file.
TEST(MorlixBuild, ASymbolFileCutShortPartWayReplacesNothing) {
  std::string constants;
  for (int i = 0; i < 6000; ++i)
    constants += "(define a-rather-long-constant-name-" + std::to_string(i) + " 1)\n";
  const Project p({{"game.mlx", std::string("(adventure demo 1)\n(init (print \"Welcome.\"))\n")}});
  ASSERT_EQ(0, p.morlix("build game.mlx").status);
  const std::string data = p.file("game.dat"), symbols = p.file("game.sym");
  p.append("game.mlx", constants);
  const Outcome r = p.run("(ulimit -f 400; " MORLIX_PATH " build game.mlx)");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("morlix build: cannot write game.sym: File too large\n", r.err);
  EXPECT_EQ(data, p.file("game.dat"));
  EXPECT_EQ(symbols, p.file("game.sym"));
  for (const auto& entry : fs::directory_iterator(p.path(".")))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
  // Without the limit it is written whole: one entry for each constant.
  ASSERT_EQ(0, p.morlix("build game.mlx").status);
  EXPECT_GT(p.file("game.sym").size(), 400u * 1024);
  EXPECT_NE(std::string::npos, p.file("game.sym").find("\"a-rather-long-constant-name-5999\""));
}

TEST(Morlix, HelpVersionAndWrongCommandLines) {
  Project p({});
  Outcome r = p.morlix("--help");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("build"));
  EXPECT_NE(std::string::npos, r.out.find("dump"));
  r = p.morlix("help build");
  EXPECT_EQ(0, r.status);
  EXPECT_NE(std::string::npos, r.out.find("usage: morlix build"));
  EXPECT_EQ(r.out, p.morlix("build --help").out);
  r = p.morlix("--version");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("morlix version 1.2\n", r.out);
  // Status 2 stands for a command line that can't be used: no command, an unknown one, or build
  // without a file. A well-formed command whose source file is missing gives 1 instead.
  EXPECT_EQ(2, p.morlix("").status);
  EXPECT_EQ(2, p.morlix("frobnicate").status);
  EXPECT_EQ(2, p.morlix("build").status);
  r = p.morlix("build missing.mlx");
  EXPECT_EQ(1, r.status);
  // Finding the text at position 0 means that standard error begins with it; what follows is not
  // compared.
  EXPECT_EQ(0u, r.err.find("missing.mlx: error: cannot open the source file\n"));
}

TEST(Morlix, ColourOnlyWhenAskedOrOnATerminalWithoutNoColor) {
  Project p(with(kGame, "game/main.mlx", "(adventure demo 1)\n(init (sya 1))\n"));
  // run() sends standard error to a file, so this is the case without a terminal, and no escape
  // character may appear.
  EXPECT_EQ(std::string::npos, p.morlix("build game/main.mlx").err.find('\033'));
  EXPECT_NE(std::string::npos,
            p.morlix("build --color=always game/main.mlx").err.find("\033[1;31merror"));
  // A terminal, under script(1) when it is there: coloured unless NO_COLOR.
  if (std::system("command -v script >/dev/null 2>&1") == 0) {
    // script gives the command a terminal of its own and copies what appears there to standard
    // output, so the messages are looked for in `out` and not in `err`. The /dev/null discards the
    // typescript file it would otherwise keep. NO_COLOR set in front of script is inherited by the
    // command inside.
    const std::string cmd =
        "script -qec '" + std::string(MORLIX_PATH) + " build game/main.mlx' /dev/null";
    EXPECT_NE(std::string::npos, p.run(cmd).out.find("\033[1;31m"));
    EXPECT_EQ(std::string::npos, p.run("NO_COLOR=1 " + cmd).out.find("\033[1;31m"));
  }
}

TEST(MorlixDump, ShowsTheNamesOfTheSymbolFileThatBelongsToTheDataFile) {
  Project p(kGame);
  ASSERT_EQ(0, p.morlix("build game/main.mlx").status);
  const Outcome r = p.morlix("dump game/main.dat");
  EXPECT_EQ(0, r.status);
  for (const char* shown :
       {"object 1 hall  record", "  property            1 description = ", "function 1 say  record",
        "action 2 look  record", "\"Welcome.\"  ; game/main.mlx:5:12",
        "(function say):", "           ; game/util.mlx:2", "LOAD_SMALL 2  ; \"You look.\""})
    EXPECT_NE(std::string::npos, r.out.find(shown)) << shown << "\n" << r.out;
  // morlixdump is the same code.
  EXPECT_EQ(r.out, p.run(std::string(MORLIXDUMP_PATH) + " game/main.dat").out);
  // Without the symbol file, or with one from another build, the numbers alone.
  const Outcome bare = p.morlix("dump --no-symbols game/main.dat");
  EXPECT_NE(std::string::npos, bare.out.find("object 1  record"));
  // The two spaces and "record" tie the search to the object's heading; the word hall alone also
  // occurs in the game's description text.
  EXPECT_EQ(std::string::npos, bare.out.find("hall  record"));
  // The added object makes the new data file differ from the one main.sym was written for. morlixc
  // then rewrites main.dat while the earlier main.sym stays beside it, and the dump must fall back
  // to bare numbers instead of showing names from the wrong build.
  p.append("game/rooms.mlx", "(object extra (noun extra))\n");
  ASSERT_EQ(0, p.run("cd game && " + std::string(MORLIXC_PATH) + " main >/dev/null").status);
  EXPECT_NE(std::string::npos, p.morlix("dump game/main.dat").out.find("object 1  record"));
  EXPECT_EQ(std::string::npos, p.morlix("dump game/main.dat").out.find("hall  record"));
}

}  // namespace

namespace {

TEST(MorlixRunAndTest, PlayAndTestTheExampleGameAsMorlixrunDoes) {
  const std::string root = MORLIX_SOURCE_DIR;
  Project p(std::map<std::string, std::string>{
      {"wrong.walk", "> look\nThis text is not in the game.\n"}});
  // The source is read from the source tree, but -o puts the data file in the temporary directory,
  // where the following commands find it as game.dat.
  ASSERT_EQ(0, p.morlix("build -o game.dat " + root + "/tests/fixtures/tour.mlx").status);
  Outcome r = p.morlix("test " + root + "/tests/fixtures/tour.walk game.dat");
  EXPECT_EQ(0, r.status) << r.out << r.err;
  EXPECT_NE(std::string::npos, r.out.find("steps, 0 failed\n"));
  // A walk whose expected text doesn't appear is a failed test, status 1; leaving out one of the
  // two files is a wrong command line, status 2.
  EXPECT_EQ(1, p.morlix("test wrong.walk game.dat").status);
  EXPECT_EQ(2, p.morlix("test game.dat").status);
  // The same transcript as morlixrun's for the same commands.
  const Outcome played =
      p.run("printf 'look\\nnorth\\n' | " + std::string(MORLIX_PATH) + " run --seed 1 game.dat");
  EXPECT_EQ(0, played.status);
  // Makes sure the game really printed something, since two empty transcripts would also compare
  // equal below. Both runs get the same commands and the same seed, so that chance can't make them
  // differ.
  EXPECT_NE(std::string::npos, played.out.find("lighthouse"));
  const Outcome reference =
      p.run("printf 'look\\nnorth\\n' | " + std::string(MORLIXRUN_PATH) + " --seed 1 game.dat");
  EXPECT_EQ(reference.out, played.out);
}

}  // namespace
