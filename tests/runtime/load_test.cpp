// The interpreter's load: it reads a file once and checks the model it read,
// so it must refuse exactly the files that `morlixdump --check` finds fault
// with, in the check's own words, and name routines as the disassembler does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "datafile/checker.h"
#include "datafile/reader.h"
#include "play.h"

namespace morlix::runtime::test {
namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The image's bytes as the readers see them (descrambled), changed, and
// scrambled back: the values a mutation writes reach the tables, records
// and code as they are, so that most files read and meet the check itself.
class Image {
 public:
  explicit Image(std::vector<uint8_t>& bytes) : bytes_(bytes) {
    if (bytes.size() >= header::kSize)
      start_ = size_t{header_word(header::kImageBlock)} * kBlockSize;
  }
  bool usable() const { return start_ != 0 && start_ < bytes_.size(); }
  size_t size() const { return bytes_.size() - start_; }
  // A word at image offset `offset` (or at file position `offset` in the
  // header when `header` is set), descrambled.
  uint16_t word(size_t offset, bool header = false) const {
    size_t p = header ? offset : start_ + offset;
    return uint16_t(data_unscramble(bytes_[p]) | data_unscramble(bytes_[p + 1]) << 8);
  }
  void set_word(size_t offset, uint16_t value, bool header = false) {
    size_t p = header ? offset : start_ + offset;
    bytes_[p] = data_scramble(uint8_t(value));
    bytes_[p + 1] = data_scramble(uint8_t(value >> 8));
  }
  void set_byte(size_t offset, uint8_t value) { bytes_[start_ + offset] = data_scramble(value); }
  uint16_t header_word(uint32_t field) const { return word(field, true); }

 private:
  std::vector<uint8_t>& bytes_;
  size_t start_ = 0;
};

// One mutation of a sound file, most of them inside the image.
std::vector<uint8_t> mutated(std::vector<uint8_t> bytes, std::mt19937& random) {
  auto pick = [&](size_t n) { return n ? size_t(random() % n) : 0; };
  const uint16_t values[] = {0, 1, 2, 3, 0x7FFF, 0x8000, 0xFFFF};
  Image image(bytes);
  const int kind = int(random() % 8);
  if (kind == 0 || !image.usable() || image.size() < 4) {
    bytes[pick(bytes.size())] = uint8_t(random());  // any byte, stored as it comes
  } else if (kind == 1) {
    const uint32_t field = uint32_t(2 * pick(header::kSize / 2));
    image.set_word(field, uint16_t(image.header_word(field) + int(pick(5)) - 2), true);
  } else if (kind == 2) {
    bytes.resize(random() % 2 ? bytes.size() - 1 - pick(64) : bytes.size() + 1 + pick(64), 0);
  } else if (kind <= 5) {
    // A word of the tables or records: a neighbour of its value, or an edge.
    const size_t offset = pick(image.size() - 1);
    const uint16_t old = image.word(offset);
    image.set_word(
        offset, random() % 2 ? uint16_t(old + int(pick(7)) - 3) : values[pick(std::size(values))]);
  } else {
    // A byte of the code space: another opcode, an operand, a jump's target.
    const size_t code = image.header_word(header::kCodeSpaceOffset);
    if (code + 1 < image.size())
      image.set_byte(code + 1 + pick(image.size() - code - 1), uint8_t(random()));
  }
  return bytes;
}

TEST(Loader, RefusesExactlyWhatTheCheckFinds) {
  const std::filesystem::path root = MORLIX_SOURCE_DIR;
  std::vector<std::vector<uint8_t>> sound = {compile(example_source())};
  std::vector<std::vector<uint8_t>> files = sound;
  for (const char* dir : {"fuzz/corpus/game", "fuzz/regressions/dump"})
    for (const auto& entry : std::filesystem::directory_iterator(root / dir))
      if (entry.is_regular_file() && entry.path().extension() != ".md") {
        files.push_back(file_bytes(entry.path()));
        if (check_data_file(files.back()).empty()) sound.push_back(files.back());
      }
  std::mt19937 random(28);
  for (const std::vector<uint8_t>& file : sound)
    for (int i = 0; i < 400; ++i)
      files.push_back(mutated(file, random));

  size_t loaded = 0, refused = 0;
  for (const std::vector<uint8_t>& file : files) {
    const std::vector<std::string> findings = check_data_file(file);
    const LoadResult load = load_game(file);
    ASSERT_EQ(load.game != nullptr, findings.empty()) << "file " << (&file - files.data());
    if (load.game) {
      ++loaded;
    } else {
      ++refused;
      EXPECT_EQ(load.errors, findings);
    }
  }
  // Both verdicts were met often: the mutations reach the check's findings.
  EXPECT_GT(loaded, files.size() / 10);
  EXPECT_GT(refused, files.size() / 2);
}

TEST(Loader, NamesRoutinesAsTheDisassemblerDoes) {
  std::vector<uint8_t> bytes = compile(example_source());
  ReadResult read = read_data_file(bytes);
  // Two records that start one routine (only a file no compilation made
  // has them): the label names both, as morlixdump's does.
  const Action* first = nullptr;
  const Action* second = nullptr;
  for (const Action& a : read.file.actions) {
    if (a.record == 0 || a.code == 0) continue;
    if (first) {
      second = &a;
      break;
    }
    first = &a;
  }
  ASSERT_TRUE(first && second);
  Image image(bytes);
  image.set_word(
      image.header_word(header::kDataSpaceOffset) + second->record + action_record::kCode,
      first->code);
  read = read_data_file(bytes);
  ASSERT_TRUE(check_data_file(bytes).empty());

  std::shared_ptr<const Game> game = load_game(bytes).game;
  ASSERT_TRUE(game);
  const Disassembly code = disassemble(read.file);
  EXPECT_EQ(game->routine_at(0), "code");
  bool shared = false;
  for (size_t i = 0; i < code.routines.size(); ++i) {
    const Routine& r = code.routines[i];
    EXPECT_EQ(game->routine_at(r.start), r.label);
    const uint16_t end =
        i + 1 < code.routines.size() ? code.routines[i + 1].start : uint16_t(read.file.code.size());
    EXPECT_EQ(game->routine_at(uint16_t(end - 1)), r.label);
    shared = shared || r.label.find(", ") != std::string::npos;
  }
  EXPECT_TRUE(shared);
}

// The build id is the hash of the file as stored, though the game keeps
// the file with its text area descrambled for printing.
TEST(Loader, TheBuildIdIsTheHashOfTheFileAsStored) {
  const std::vector<uint8_t> bytes = compile(example_source());
  uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (uint8_t b : bytes)
    h = (h ^ b) * 1099511628211ull;
  std::shared_ptr<const Game> game = load_game(bytes).game;
  ASSERT_TRUE(game);
  EXPECT_EQ(game->build_id(), h);
  EXPECT_EQ(load_game(std::span<const uint8_t>(bytes)).game->build_id(), h);
}

}  // namespace
}  // namespace morlix::runtime::test
