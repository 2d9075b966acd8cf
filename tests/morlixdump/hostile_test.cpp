// Hostile data files for morlixdump: things shared many times over, which a
// compiled file never shares, must be shown once and referred to, so that
// the output stays proportional to the file; input longer than any data file
// is refused unread; lost output and exhausted memory are told, never silent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../support/command.h"
#include "datafile/checker.h"
#include "dump.h"
#include "helpers.h"

namespace morlix::dumptest {
namespace {

namespace fs = std::filesystem;

// The data space of a hand-made file, built a word at a time.
struct Data {
  std::vector<uint8_t> bytes = {0};
  uint16_t here() const { return static_cast<uint16_t>(bytes.size()); }
  uint16_t word(uint16_t v) {
    const uint16_t at = here();
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
    return at;
  }
  // A dictionary entry: word number, spelling, zero.
  uint16_t entry(uint16_t word_number, const std::string& spelling) {
    const uint16_t at = word(word_number);
    bytes.insert(bytes.end(), spelling.begin(), spelling.end());
    bytes.push_back(0);
    return at;
  }
  // A list of nodes, each holding `value`, laid end to end; gives the head.
  uint16_t list(size_t nodes, uint16_t value) {
    const uint16_t head = here();
    for (size_t i = 0; i < nodes; ++i) {
      word(value);
      word(i + 1 == nodes ? 0 : uint16_t(here() + 2));
    }
    return head;
  }
  // An object record without properties.
  uint16_t object(uint16_t nouns, uint16_t adjectives = 0) {
    const uint16_t at = word(0);
    word(nouns);
    word(adjectives);
    word(0);
    return at;
  }
};

std::string spelling(size_t i) {
  std::string s;
  for (size_t n = i + 1; n > 0; n /= 26)
    s += char('a' + n % 26);
  return s;
}

// Both renderings of every section, within the bound morlixdump keeps to.
void expect_proportional(const std::vector<uint8_t>& bytes, const char* what) {
  const DataFile file = read_clean(bytes);
  const size_t bound = dump::rendering_bound(bytes.size());
  const std::string text = dump::render_text(file, {});
  const std::string json = dump::render_json(file, {});
  EXPECT_LE(text.size(), bound) << what << ": text of " << text.size() << " bytes";
  EXPECT_LE(json.size(), bound) << what << ": JSON of " << json.size() << " bytes";
}

TEST(HostileDump, SharedThingsAreShownOnceAndReferredTo) {
  {
    // 32000 word-table entries alternating between two dictionary entries of
    // one word (printed 1.5 GB): each entry after the first two refers back.
    Image image;
    Data data;
    const uint16_t a = data.entry(1, "aa"), b = data.entry(1, "bb");
    for (int i = 0; i < 32000; ++i)
      image.words.push_back(i % 2 ? b : a);
    image.word_types = {2};
    image.data = data.bytes;
    const std::vector<uint8_t> bytes = assemble(image);
    expect_proportional(bytes, "alternating entries");
    const std::string vocabulary = dump::render_text(read_clean(bytes), [] {
      dump::SectionSet s;
      s.add(dump::Section::kVocabulary);
      return s;
    }());
    EXPECT_NE(vocabulary.find("noun         bb\nbb           1  noun         aa\n"
                              "aa           1  noun         (the same entry as entry 1)\n"),
              std::string::npos)
        << vocabulary.substr(0, 400);
  }
  {
    // 8000 routine records sharing one start (952 MB of JSON): instructions
    // name the first record only; the routine list names them all, once.
    Image image;
    Data data;
    data.word(0);
    data.word(0);
    data.word(0);
    data.word(1);  // a function's record: no lists, no flags, code at 1
    image.actions.assign(8000, 1);
    image.data = data.bytes;
    image.code = {0, PUSH};
    image.code.insert(image.code.end(), 8000, LOAD_NIL);
    image.code.push_back(RETURN);
    const std::vector<uint8_t> bytes = assemble(image);
    expect_proportional(bytes, "routines sharing a start");
    const std::string json = dump::render_json(read_clean(bytes), {});
    EXPECT_NE(json.find("\"routine\": \"function 1\"}"), std::string::npos);
    EXPECT_NE(json.find("\"label\": \"function 1, function 2, "), std::string::npos);
  }
  {
    // 25000 entries over 1000 spellings of one word, and 500 objects sharing
    // one record whose nouns are 500 nodes of that word (printed gigabytes).
    Image image;
    Data data;
    std::vector<uint16_t> entries;
    for (size_t i = 0; i < 1000; ++i)
      entries.push_back(data.entry(1, spelling(i)));
    std::sort(entries.begin(), entries.end(), [&](uint16_t x, uint16_t y) {
      return std::string(reinterpret_cast<const char*>(&data.bytes[x + 2])) <
             std::string(reinterpret_cast<const char*>(&data.bytes[y + 2]));
    });
    for (int i = 0; i < 25000; ++i)
      image.words.push_back(entries[i % entries.size()]);
    image.word_types = {2};
    const uint16_t record = data.object(data.list(500, 1));
    image.objects.assign(500, record);
    image.data = data.bytes;
    const std::vector<uint8_t> bytes = assemble(image);
    expect_proportional(bytes, "one word of many spellings, one record");
    const std::string text = dump::render_text(read_clean(bytes), {});
    EXPECT_NE(text.find("object 2  record " + std::to_string(record) +
                        "\n  the same record as object 1\n"),
              std::string::npos);
    EXPECT_NE(text.find("/... (1000 spellings), "), std::string::npos);
    EXPECT_NE(text.find("(listed under \""), std::string::npos);
  }
}

TEST(HostileDump, TheCheckReportsASharedFaultOnceAndInProportion) {
  // 1,048 objects, each its own record, all naming one noun list of 1,000
  // nodes whose words are out of range, and no word types: one line per node
  // per object printed 63.8 MB.
  Image image;
  Data data;
  const uint16_t nouns = data.list(1000, 4000);
  for (int i = 0; i < 1048; ++i)
    image.objects.push_back(data.object(nouns));
  image.data = data.bytes;
  const std::vector<uint8_t> bytes = assemble(image);
  const std::vector<std::string> findings = check_data_file(bytes);
  size_t total = 0;
  for (const std::string& f : findings)
    total += f.size() + 1;
  EXPECT_LE(total, check_output_bound(bytes.size()));
  EXPECT_LT(findings.size(), 100u);
  const std::string all = [&] {
    std::string s;
    for (const std::string& f : findings)
      s += f + "\n";
    return s;
  }();
  EXPECT_NE(all.find("object 1 nouns (a list that 1048 objects hold): word 4000 is not a word "
                     "number (1..0)\n"),
            std::string::npos)
      << all.substr(0, 600);
  EXPECT_NE(all.find("… and 980 more like the one before\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("object 2 nouns"), std::string::npos);
}

TEST(HostileDump, OverlappingRecordsShowEachPairOnce) {
  // Object 1 has 600 pairs; objects 2 to 300 begin 8, 16, ... bytes into
  // them, each holding the rest as its own pairs (90000 pairs in a 3 KB
  // file). Pairs shown before are named by where they lie, once per run.
  Image image;
  Data data;
  constexpr uint16_t kPairs = 600;
  const uint16_t record = data.object(0);
  data.bytes[record + object_record::kPropertyCount] = kPairs & 0xFF;
  data.bytes[record + object_record::kPropertyCount + 1] = kPairs >> 8;
  for (uint16_t i = 0; i < kPairs; ++i) {
    data.word(0);
    // An odd pair's value is the count of the object beginning at the pair
    // before: the pairs from its own start to the end.
    data.word(i % 2 ? uint16_t(kPairs - i - 1) : 0);
  }
  for (uint16_t k = 0; k < kPairs / 2; ++k)
    image.objects.push_back(uint16_t(record + 8 * k));
  image.data = data.bytes;
  const std::vector<uint8_t> bytes = assemble(image);
  expect_proportional(bytes, "overlapping records");
  const std::string text = dump::render_text(read_clean(bytes), {});
  EXPECT_NE(text.find("object 2  record " + std::to_string(record + 8) +
                      "\n  class       none\n  nouns       none\n  adjectives  none\n"
                      "  pairs 1..598 at data offsets " +
                      std::to_string(record + 16) + ".." +
                      std::to_string(record + 16 + 4 * 598 - 1) + ", shown before\n"),
            std::string::npos);
}

TEST(HostileDump, AListRunningIntoAnotherNamesWhereItJoins) {
  // Object 1's nouns are the words 1, 2, 3; object 2's begin at its second
  // node; object 3 has a node of its own, then runs into object 1's third.
  Image image;
  Data data;
  const uint16_t a = data.entry(1, "a"), b = data.entry(2, "b"), c = data.entry(3, "c");
  image.words = {a, b, c};
  image.word_types = {2, 2, 2};
  const uint16_t first = data.here();
  for (uint16_t w = 1; w <= 3; ++w) {
    data.word(w);
    data.word(w == 3 ? 0 : uint16_t(data.here() + 2));
  }
  const uint16_t own = data.word(3);
  data.word(first + 8);
  image.objects = {data.object(first), data.object(first + 4), data.object(own)};
  image.data = data.bytes;
  const DataFile file = read_clean(assemble(image));
  dump::SectionSet objects;
  objects.add(dump::Section::kObjects);
  const std::string text = dump::render_text(file, objects);
  EXPECT_NE(text.find("  nouns       a, b, c\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  nouns       as object 1 nouns from its word 2 (2 in all)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  nouns       c, then as object 1 nouns from its word 3 (2 in all)\n"),
            std::string::npos)
      << text;
  const std::string json = dump::render_json(file, objects);
  EXPECT_NE(json.find("\"nouns\": [{\"word\": 3, \"spellings\": [\"c\"]}, {\"joins\": \"object 1 "
                      "nouns\", \"at\": 2, \"length\": 2}]"),
            std::string::npos)
      << json;
}

class HostileExecutable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("morlixdump_hostile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Result {
    int status;
    std::string err;
  };
  // Runs morlixdump with standard output where the redirections send it.
  Result run(const std::string& args, const std::string& redirections = ">/dev/null") {
    const std::string command = "cd '" + dir_.string() + "' && " + prefix_ +
                                "'" MORLIXDUMP_PATH "' " + args + " 2>&1 " + redirections;
    morlix::test::CommandResult ran = morlix::test::run_command(command);
    return Result{ran.status, std::move(ran.out)};
  }

  fs::path dir_;
  std::string prefix_;
};

TEST_F(HostileExecutable, InputLongerThanAnyDataFileOrNotAFileIsRefusedUnread) {
  // A sparse file one byte too long is refused by its size alone; /dev/zero,
  // which has no end, and a FIFO no one writes to are not files at all.
  std::ofstream(dir_ / "long.dat").close();
  fs::resize_file(dir_ / "long.dat", kMaxFileSize + 1);
  ASSERT_EQ(::mkfifo((dir_ / "fifo.dat").c_str(), 0600), 0);
  const std::pair<const char*, const char*> cases[] = {
      {"long.dat",
       "'long.dat' is not a data file: longer than 33619455 bytes, the most the format allows"},
      {"/dev/zero", "'/dev/zero' is not a regular file (a character device)"},
      {"fifo.dat", "'fifo.dat' is not a regular file (a FIFO)"},
  };
  for (const auto& [name, message] : cases) {
    const Result r = run(std::string("--check ") + name);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "morlixdump: " + std::string(message) + "\n");
  }
}

TEST_F(HostileExecutable, LostOutputIsToldOnStandardError) {
  std::ofstream(dir_ / "good.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(compile_source("(adventure a 1)").data()), 542);
  for (const char* redirections : {">/dev/full", ">&-"}) {
    const Result r = run("good.dat", redirections);
    EXPECT_EQ(r.status, 1) << redirections;
    EXPECT_EQ(r.err.rfind("morlixdump: error writing to standard output: ", 0), 0u) << r.err;
  }
}

TEST_F(HostileExecutable, RunningOutOfMemoryIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer cannot run with its address space limited";
#endif
#endif
  // A text area of 30 MB, read into 50 MB of address space: the file and
  // its strings do not fit.
  std::vector<uint8_t> bytes =
      compile_source("(adventure a 1)(define s \"" + std::string(30'000'000, 'x') + "\")");
  std::ofstream(dir_ / "big.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  prefix_ = "ulimit -v 50000 && ";
  const Result r = run("--json big.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "morlixdump: out of memory\n");
}

}  // namespace
}  // namespace morlix::dumptest
