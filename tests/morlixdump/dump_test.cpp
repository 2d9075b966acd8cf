// morlixdump's output: the text dump of the tour game against its golden
// file, the JSON shape, section selection, and the real executable's exit
// statuses and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/command.h"
#include "dump.h"
#include "helpers.h"

namespace morlix::dumptest {
namespace {

namespace fs = std::filesystem;

// Reads in binary, so the comparison is byte for byte. A file that cannot be opened gives an empty
// string rather than a failure here, so a missing golden file shows up as a mismatch in the test
// that uses it.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The dump of tests/fixtures/tour.mlx (the standalone game that uses the
// whole language), compiled, is kept in golden/tour.txt. After an intended
// change to that game, the compiler or the dump, rewrite it with
//   MORLIXDUMP_UPDATE_GOLDEN=1 morlixdump_tests --gtest_filter='Golden.*'
// and review the difference like any other change.
TEST(Golden, ExampleGameDump) {
  const fs::path golden = fs::path(MORLIX_SOURCE_DIR) / "tests/morlixdump/golden/tour.txt";
  const std::vector<uint8_t> bytes = compile_example();
  // Must hold before the update branch: ASSERT_EQ leaves the test on a finding, so a dump of a
  // file the checker objects to never replaces the golden one.
  ASSERT_EQ(check_data_file(bytes), std::vector<std::string>{});
  // An empty section set selects every section, not none.
  const std::string dump = dump::render_text(read_clean(bytes), {});
  // Only the presence of the variable counts; set to 0 or to nothing it still rewrites the file.
  if (std::getenv("MORLIXDUMP_UPDATE_GOLDEN") != nullptr) {
    // The stream is a temporary, closed at the end of this statement, so the golden file is
    // complete before the test goes on.
    std::ofstream(golden, std::ios::binary) << dump;
    // Returns from the test, so an update run is reported as skipped and not as a passed
    // comparison with the text just written.
    GTEST_SKIP() << "rewrote " << golden;
  }
  EXPECT_EQ(dump, read_text(golden)) << "see the comment above this test to update the file";
}

// Even an empty source yields the word "to" and six variables, and the offsets follow from them.
// The variable table runs from 9 to 23, 14 bytes or seven words for six variables; the data space
// from 23 to 29 holds its unused first byte and the five bytes of the entry for "to"; one byte of
// code ends the image at 30. With the image starting 512 bytes into the file, the size is 542. The
// whole text is compared, so any new, renamed or reordered key fails here.
TEST(Json, EmptySourceShowsTheWholeShape) {
  const DataFile f = read_clean(compile_source(""));
  EXPECT_EQ(dump::render_json(f, {}), R"({
  "morlixdump": 1,
  "file_size": 542,
  "header": {
    "image_size": 30,
    "magic": "MORLIX",
    "format_version": 102,
    "adventure_name": "ADVENTURE",
    "adventure_version": 0,
    "word_table_offset": 0,
    "word_type_table_offset": 4,
    "object_table_offset": 5,
    "action_table_offset": 7,
    "variable_table_offset": 9,
    "data_space_offset": 23,
    "code_space_offset": 29,
    "image_block": 1,
    "text_block": 1,
    "init_code": 0,
    "update_code": 0,
    "before_code": 0,
    "after_code": 0,
    "error_code": 0,
    "save_area_offset": 9,
    "save_area_size": 15
  },
  "vocabulary": {
    "entries": [
      {"spelling": "to", "word": 1, "type": "preposition", "entry": 1}
    ],
    "words": [
      {"word": 1, "type": "preposition", "type_number": 4, "spellings": ["to"]}
    ]
  },
  "objects": [],
  "actions": [],
  "variables": [
    {"variable": 1, "name": "$actor", "value": 0},
    {"variable": 2, "name": "$action", "value": 0},
    {"variable": 3, "name": "$dobject", "value": 0},
    {"variable": 4, "name": "$ndobjects", "value": 0},
    {"variable": 5, "name": "$iobject", "value": 0},
    {"variable": 6, "name": "$ocount", "value": 0}
  ],
  "handlers": {
    "init": 0,
    "update": 0,
    "before": 0,
    "after": 0,
    "error": 0
  },
  "strings": {
    "units": 0,
    "pad_units": 0,
    "list": []
  },
  "code": {
    "size": 1,
    "routines": [],
    "instructions": []
  }
}
)");
}

// The word "to" takes number 1, so "box" is word 2 and "open" word 3. The method's code starts at
// 1 and the action's at 5, which puts the instruction at offset 2 inside the method. The -3 shows
// that property values are printed signed, and the tab and quotes that strings are escaped.
TEST(Json, RecordsAndInstructionsTakeOneLineEach) {
  const DataFile f = read_clean(compile_source(R"(
    (adventure j 1)
    (object box (noun box) (property size -3) (method (open) (print "Open\t\"now\"")))
    (action open-it (verb open) (direct-object) (code (send $dobject open)))
  )"));
  dump::SectionSet sections;
  sections.add(dump::Section::kObjects);
  sections.add(dump::Section::kActions);
  sections.add(dump::Section::kStrings);
  sections.add(dump::Section::kCode);
  const std::string json = dump::render_json(f, sections);
  // The j delimiter is needed because the last line contains a parenthesis followed by a quote,
  // which would end a plain raw string. Each expected line is searched for with its newline, so a
  // record broken over two lines, or with anything after it, is not found.
  for (
      const char* line : {
          R"j(    {"object": 1, "defined": true, "record": 13, "class": 0, "nouns": [{"word": 2, )j"
          R"j("spellings": ["box"]}], "adjectives": [], "properties": [{"property": 1, "kind": )j"
          R"j("property", "value": -3}, {"property": 2, "kind": "method", "value": 1}]})j",
          R"j(    {"action": 2, "kind": "action", "record": 29, "code": 5, "verb_phrases": )j"
          R"j([[{"word": 3, "spellings": ["open"]}]], "prepositions": [], "required_flags": 2, )j"
          R"j("optional_flags": 0, "actor": "forbidden", "direct_object": "required", )j"
          R"j("indirect_object": "forbidden", "method_object": 0, "method_property": 0})j",
          R"j(      {"unit": 0, "text": "Open\t\"now\""})j",
          R"j(      {"offset": 2, "bytes": [128], "mnemonic": "LOAD_SMALL", "operand": 0, )j"
          R"j("jump": false, "jump_target": false, "truncated": false, "routine": "method 1 )j"
          R"j((object 1, property 2)"},)j",
      })
    EXPECT_NE(json.find(std::string(line) + "\n"), std::string::npos) << line << "\nin\n" << json;
  EXPECT_EQ(json.find("\"header\""), std::string::npos) << "only the sections asked for";
}

// Code offset 0 stands for no handler, so the first routine starts at 1. The three bytes of init
// fill 1 to 3, after starts at 4, and with the unused byte 0 the code space comes to 7 bytes.
TEST(Text, SectionsCanBeChosen) {
  const DataFile f = read_clean(compile_source("(adventure t 1) (init (terpri)) (after (exit))"));
  dump::SectionSet sections;
  sections.add(dump::Section::kHandlers);
  sections.add(dump::Section::kCode);
  EXPECT_EQ(dump::render_text(f, sections),
            "== handlers ==\n"
            "init    code 1\n"
            "update  none\n"
            "before  none\n"
            "after   code 4\n"
            "error   none\n"
            "\n"
            "== code: 7 bytes ==\n"
            "   offset  bytes     instruction\n"
            "init handler:\n"
            "       1  06        PUSH\n"
            "       2  19        TERPRI\n"
            "       3  1f        RETURN\n"
            "after handler:\n"
            "       4  06        PUSH\n"
            "       5  1e        EXIT\n"
            "       6  1f        RETURN\n");
}

// The real executable, run in a directory of its own.
class Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and test name keep tests that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("morlixdump_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process number may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes before this returns, so the executable started next sees the whole
  // file.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }

  struct Result {
    int status;
    std::string out;  // standard output
    std::string err;  // standard error
  };
  // The arguments reach the shell unquoted, so one string can carry several of them. Standard
  // error goes to a file in the test's directory, which keeps it apart from the captured standard
  // output; each run overwrites it, so it is read back at once.
  Result run(const std::string& args) {
    const std::string command =
        "cd '" + dir_.string() + "' && '" MORLIXDUMP_PATH "' " + args + " 2>stderr.txt";
    morlix::test::CommandResult ran = morlix::test::run_command(command);
    Result result{ran.status, std::move(ran.out), ""};
    result.err = read_text(dir_ / "stderr.txt");
    return result;
  }

  fs::path dir_;
};

TEST_F(Executable, ExitStatusesAndMessages) {
  const std::vector<uint8_t> good = compile_source("(adventure e 1) (init (print \"hi\"))");
  write("good.dat", good);
  // A copy, because Patch edits the vector it is given in place and the unpatched bytes are needed
  // again below.
  std::vector<uint8_t> jumping = good;
  Patch(jumping).set_code_byte(2, JUMP);  // the init body's second byte
  write("jump.dat", jumping);
  write("notdata.dat", {'h', 'e', 'l', 'l', 'o', '\n'});
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  write("cut.dat", cut);

  struct Case {
    const char* args;
    int status;
    const char* out;  // a part of standard output, or "" for none at all
    const char* err;  // a part of standard error, or "" for none at all
  };
  // Status 0 is success, 1 a file that cannot be read or does not pass the check, 2 a wrong
  // command line. With --check the findings are the result and go to standard output; without it
  // the same truncation is an error on standard error. The patched jump fails the check but is
  // still dumped, with status 0.
  const Case cases[] = {
      {"good.dat", 0, "== header ==\nimage_size", ""},
      {"--section strings good.dat", 0, "== strings: 1 ==\nunit  text\n   0  \"hi\"\n", ""},
      {"--json --section=handlers,header good.dat", 0, "\"init_code\": 1", ""},
      {"--check good.dat", 0, "good.dat: sound\n", ""},
      {"--check --json good.dat", 0, "\"sound\": true", ""},
      {"--help", 0, "SYNOPSIS", ""},
      {"missing.dat", 1, "", "morlixdump: cannot open 'missing.dat': No such file or directory\n"},
      {"notdata.dat", 1, "",
       "morlixdump: notdata.dat: not a data file: too short (6 bytes; the header alone takes "
       "62)\n"},
      {"cut.dat", 1, "", "morlixdump: cut.dat: truncated: the header puts an image of"},
      {"--check cut.dat", 1, "cut.dat: truncated:", ""},
      {"--check jump.dat", 1, "jump.dat: code offset 2: JUMP", ""},
      {"jump.dat", 0, "JUMP -> ", ""},
      {"", 2, "", "morlixdump: no data file named\nTry 'morlixdump --help'.\n"},
      {"--section rooms good.dat", 2, "", "unknown section in 'rooms'"},
      {"--frobnicate good.dat", 2, "", "unknown option '--frobnicate'"},
      {"good.dat cut.dat", 2, "", "one data file at a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    // Emptiness needs its own branch: searching for "" succeeds in any text, so find alone would
    // let unexpected output pass.
    if (*c.out == '\0')
      EXPECT_EQ(r.out, "");
    else
      EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (*c.err == '\0')
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace morlix::dumptest
