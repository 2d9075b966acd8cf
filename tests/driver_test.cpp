// The command line, exit statuses and every fatal path, through the real
// executable and the real file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "driver/compilation.h"
#include "platform/file_system.h"
#include "support/command.h"

namespace morlix::test {
namespace {

namespace fs = std::filesystem;

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morlixc-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ / name, std::ios::binary) << contents;
  }
  bool exists(const std::string& name) { return fs::exists(fs::symlink_status(dir_ / name)); }

  struct Result {
    std::string out;
    int status;
  };
  std::string contents(const std::string& name) {
    std::ifstream file(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  // Runs morlixc in the test's directory; `out` gets what the redirections
  // leave on the pipe, standard output and standard error by default.
  Result run(const std::string& args, const std::string& redirections = "2>&1") {
    std::string command =
        "cd '" + dir_.string() + "' && '" MORLIXC_PATH "' " + args + " " + redirections;
    CommandResult ran = run_command(command);
    return Result{std::move(ran.out), ran.status};
  }

  fs::path dir_;
};

const std::string kBannerText(kBanner);

TEST_F(Driver, NoArgumentsPrintsUsage) {
  Result r = run("");
  EXPECT_EQ(r.out, kBannerText + "usage: morlixc <file> [ <ofile> ]\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(Driver, FileNamesAlwaysGetTheirExtensions) {
  write("game.mlx", "(adventure a 1)\n");
  EXPECT_EQ(run("game").status, 0);
  EXPECT_TRUE(exists("game.dat"));
  EXPECT_EQ(run("game out extra").status, 0);
  EXPECT_TRUE(exists("out.dat"));
  EXPECT_FALSE(exists("extra.dat"));
  write("game.mlx.mlx", "(adventure b 1)\n");
  EXPECT_EQ(run("game.mlx").status, 0);
  EXPECT_TRUE(exists("game.mlx.dat"));
  write("a-rather-long-base-name.mlx", "(adventure a 1)\n");
  EXPECT_EQ(run("a-rather-long-base-name").status, 0);
  EXPECT_TRUE(exists("a-rather-long-base-name.dat"));
}

TEST_F(Driver, ErrorsDoNotChangeTheExitStatus) {
  write("game.mlx", "(bogus)\n");
  Result r = run("game");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("[ errors:     3 ]"), std::string::npos);
  EXPECT_EQ(fs::file_size(dir_ / "game.dat"), 542u);
}

TEST_F(Driver, MissingSourceLeavesNoDataFile) {
  Result r = run("nothing");
  EXPECT_EQ(r.out, kBannerText + "can't open input file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists("nothing.dat"));
}

TEST_F(Driver, DirectoriesAreNeitherSourceNorDataFile) {
  fs::create_directory(dir_ / "game.mlx");
  Result source = run("game");
  EXPECT_EQ(source.out, kBannerText + "can't open input file\n");
  EXPECT_EQ(source.status, 1);
  EXPECT_FALSE(exists("game.dat"));
  write("other.mlx", "(adventure a 1)\n");
  fs::create_directory(dir_ / "other.dat");
  Result output = run("other");
  EXPECT_EQ(output.out, kBannerText + "can't create output file\n");
  EXPECT_EQ(output.status, 1);
}

TEST_F(Driver, FatalErrorsLeaveTheDataFileIncomplete) {
  // A string of 20000 bytes fills output buffers before the fatal error; the
  // bytes still buffered, and the header, never reach the file.
  const std::string text = "(adventure a 1)\n(define s \"" + std::string(20000, 'x') + "\")\n";
  std::string full;
  for (int i = 0; i < 79; ++i) {
    full += "(object o" + std::to_string(i) + " (property";
    for (int p = 0; p < 50; ++p)
      full += " p" + std::to_string(p) + " 1";
    full += "))\n";
  }
  struct Fatal {
    std::string source;
    std::string last_line;
  };
  const Fatal fatals[] = {
      {text + "(init " + std::string(1000000, '(') + ")\n", "Expression nested too deeply"},
      {text + full, "out of data space"},
      {text + "@game.mlx\n", "Include files nested too deeply"},
      {text + "@game.mlx", "Include files nested too deeply"},  // on the last line
  };
  for (const Fatal& k : fatals) {
    write("game.mlx", k.source);
    Result r = run("game");
    EXPECT_EQ(r.status, 1) << k.last_line;
    EXPECT_TRUE(r.out.ends_with("\n" + k.last_line + "\n")) << k.last_line;
    EXPECT_EQ(r.out.find("[ words:"), std::string::npos) << k.last_line;
    std::ifstream file(dir_ / "game.dat", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 0u) << k.last_line;
    EXPECT_EQ(bytes.size() % 8192, 0u) << k.last_line;
    EXPECT_EQ(bytes.substr(0, 512), std::string(512, '\0')) << k.last_line;
  }
}

TEST_F(Driver, OutputThatCannotBeCreated) {
  write("game.mlx", "(adventure a 1)\n");
  write("plain", "");
  Result r = run("game plain/out");
  EXPECT_EQ(r.out, kBannerText + "can't create output file\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, WriteFailureOnAFullDevice) {
  write("game.mlx", "(adventure a 1)\n");
  fs::create_symlink("/dev/full", dir_ / "game.dat");
  Result r = run("game");
  EXPECT_EQ(r.out.substr(r.out.size() - 29), "error writing to output file\n");
  EXPECT_EQ(r.out.find("[ words:"), std::string::npos);
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, NoFileIsOverwrittenOrReadBackByItsOwnCompilation) {
  // A data file that is the source (through a symbolic or a hard link) is
  // refused before it is created, so the source survives; an include that is
  // the data file, or where standard output goes, is refused when opened; a
  // source or data file that is where standard output goes, before anything
  // is written. Each names its file.
  const std::string source = "(adventure a 1)\n(object lamp)\n";
  struct Case {
    std::string setup, args, redirections, fatal;
  };
  const Case cases[] = {
      {"ln -s game.mlx out.dat", "game out", "", "output file is the input file: out.dat"},
      {"ln game.mlx game.dat", "game", "", "output file is the input file: game.dat"},
      {"printf '(adventure a 1)\\n@inc.mlx\\n' >main.mlx && echo '(object x)' >inc.mlx && "
       "ln inc.mlx main.dat",
       "main", "", "include file is the output file: inc.mlx"},
      {"printf '(adventure a 1)\\n@log\\n' >main.mlx", "main", ">log",
       "include file is the standard output: log"},
      {"", "game", ">>game.mlx", "input file is the standard output: game.mlx"},
      {"", "game", ">game.dat", "output file is the standard output: game.dat"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    write("game.mlx", source);
    if (!c.setup.empty()) {
      ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && " + c.setup).c_str()), 0);
    }
    Result r = run(c.args, c.redirections + " 2>&1");
    // Where the messages went: the pipe, or the file they were sent to.
    const size_t name = c.redirections.find_first_not_of('>');
    const std::string printed =
        c.redirections.empty() ? r.out : contents(c.redirections.substr(name));
    EXPECT_TRUE(printed.ends_with("\n" + c.fatal + "\n")) << printed;
    EXPECT_EQ(r.status, 1) << c.fatal;
    if (c.redirections != ">>game.mlx") {
      EXPECT_EQ(contents("game.mlx"), source) << c.fatal;
    }
  }

  // Devices are shared on purpose: an include of /dev/null, with the
  // messages going there too, is an empty file.
  write("game.mlx", source + "@/dev/null\n");
  Result r = run("game", ">/dev/null 2>&1");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Driver, LostConsoleOutputIsAFailure) {
  // Standard output on a full device, or closed (with standard input closed
  // too, the data file would have taken its descriptor and the messages):
  // the data file is finished as usual, and the loss is told on standard
  // error with a failing status.
  write("game.mlx", "(adventure a 1)\n(bogus)\n");
  ASSERT_EQ(run("game").status, 0);
  const std::string good = contents("game.dat");
  struct Loss {
    std::string redirections, reason;
  };
  for (const Loss& loss :
       {Loss{">/dev/full", "No space left on device"}, Loss{">&-", "Bad file descriptor"},
        Loss{"<&- >&-", "Bad file descriptor"}}) {
    fs::remove(dir_ / "game.dat");
    Result r = run("game", "2>&1 " + loss.redirections);
    EXPECT_EQ(r.out, "morlixc: error writing to standard output: " + loss.reason + "\n")
        << loss.redirections;
    EXPECT_EQ(r.status, 1) << loss.redirections;
    EXPECT_EQ(contents("game.dat"), good) << loss.redirections;
  }
}

TEST_F(Driver, SeekFailureOnAPipe) {
  write("game.mlx", "(adventure a 1)\n");
  std::string fifo = (dir_ / "game.dat").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread reader([fifo] {
    int fd = open(fifo.c_str(), O_RDONLY);
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
  });
  Result r = run("game");
  reader.join();
  EXPECT_EQ(r.out.substr(r.out.size() - 30), "error positioning output file\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, MissingIncludeFile) {
  write("game.mlx", "(adventure a 1)\n@missing.mlx\n");
  Result r = run("game");
  EXPECT_EQ(r.out, kBannerText + "Can't open include file: missing.mlx\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, UnreadableSourceOrIncludeIsFatal) {
  // /proc/self/mem opens, but a read at its start fails: the compilation
  // must not go on as if the file had ended there.
  int fd = open("/proc/self/mem", O_RDONLY);
  char byte;
  bool read_fails = fd >= 0 && read(fd, &byte, 1) < 0;
  if (fd >= 0) close(fd);
  if (!read_fails) GTEST_SKIP() << "no file whose reads fail";
  fs::create_symlink("/proc/self/mem", dir_ / "game.mlx");
  Result source = run("game");
  EXPECT_EQ(source.out, kBannerText + "error reading input file\n");
  EXPECT_EQ(source.status, 1);
  write("main.mlx", "(adventure a 1)\n@/proc/self/mem\n(adjective red)\n");
  Result include = run("main");
  EXPECT_EQ(include.out, kBannerText + "[ including /proc/self/mem ]\nerror reading input file\n");
  EXPECT_EQ(include.status, 1);
}

TEST_F(Driver, IncludeNameWithAZeroByteNamesNoFile) {
  write("game.mlx", std::string("(adventure a 1)\n@inc\0x\n", 23));
  write("inc", "(object hall)\n");
  Result r = run("game");
  EXPECT_EQ(r.out, kBannerText + std::string("Can't open include file: inc\0x\n", 31));
  EXPECT_EQ(r.status, 1);
}

TEST_F(Driver, IncludeFilesAreFoundByTheirNameAsWritten) {
  write("game.mlx", "(adventure a 1)\n@parts/rooms.mlx\n");
  fs::create_directory(dir_ / "parts");
  write("parts/rooms.mlx", "(object hall)\n");
  Result r = run("game");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(
      r.out.find("[ including parts/rooms.mlx ]\n[ object: hall ]\n[ end of parts/rooms.mlx ]\n"),
      std::string::npos);
}

// A file system whose data files cannot be closed; no real one will do that
// on demand.
class FailingClose final : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& name) override {
    return files.open_input(name);
  }
  std::unique_ptr<OutputFile> create_output(const std::string& name) override {
    struct File final : OutputFile {
      std::unique_ptr<OutputFile> inner;
      size_t write(const uint8_t* data, size_t size) override { return inner->write(data, size); }
      int64_t seek(uint32_t position) override { return inner->seek(position); }
      int close() override { return -1; }
    };
    auto file = std::make_unique<File>();
    file->inner = files.create_output(name);
    return file;
  }
  MemoryFileSystem files;
};

TEST(DriverInProcess, ADataFileThatCannotBeClosedGivesStatus255) {
  FailingClose files;
  files.files.inputs["game.mlx"] = "(adventure a 1)\n";
  std::string printed;
  Console console(&printed);
  EXPECT_EQ(run_compiler({"game"}, console, files), 255);
  EXPECT_NE(printed.find("[ errors:     0 ]\n"), std::string::npos);  // nothing printed for it
  EXPECT_EQ(files.files.outputs.at("game.dat").size(), 542u);
}

TEST_F(Driver, DataFileIsWrittenInBinary) {
  // Enough text that bytes equal to a line feed are sure to occur.
  std::string source = "(adventure a 1)\n(define";
  for (int i = 0; i < 300; ++i)
    source += " s" + std::to_string(i) + " \"" + std::string(1, char(32 + i % 90)) + "\"";
  write("game.mlx", source + ")\n");
  EXPECT_EQ(run("game").status, 0);
  EXPECT_EQ(fs::file_size(dir_ / "game.dat") % 1, 0u);
  MemoryRun in_memory = compile_in_memory({{"game.mlx", source + ")\n"}}, {"game"});
  std::ifstream file(dir_ / "game.dat", std::ios::binary);
  std::vector<uint8_t> on_disk((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
  EXPECT_EQ(on_disk, in_memory.outputs["game.dat"]);
}

}  // namespace
}  // namespace morlix::test
