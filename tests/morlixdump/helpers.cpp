/*
 * Makes data files for the tests in two ways, by compiling source in memory or by laying out an
 * image by hand, and then reads or edits them. Both ways give the stored, scrambled bytes, so a
 * result can go straight to the reader, the check or a Patch. Patch finds each region through the
 * header in the bytes themselves, so its edits follow whatever the header says at that moment.
 */
#include "helpers.h"

#include <fstream>
#include <sstream>

#include "driver/compilation.h"

namespace morlix::dumptest {

// A failed compilation is recorded with the compiler's messages and the test goes on; if there is
// no game.dat, the lookup gives an empty vector.
std::vector<uint8_t> compile_source(const std::string& source) {
  MemoryRun run = compile_in_memory({{"game.mlx", source}}, {"game"});
  EXPECT_EQ(run.status, 0) << run.console;
  return run.outputs["game.dat"];
}

std::vector<uint8_t> compile_example() {
  std::ifstream in(MORLIX_SOURCE_DIR "/tests/fixtures/tour.mlx");
  std::stringstream source;
  source << in.rdbuf();
  // Needed because an empty source compiles without error, so a missing fixture would otherwise
  // pass for a tiny game.
  EXPECT_FALSE(source.str().empty()) << "tests/fixtures/tour.mlx is missing";
  return compile_source(source.str());
}

// Each read error becomes a test failure, but what was read is still returned.
DataFile read_clean(const std::vector<uint8_t>& bytes) {
  ReadResult result = read_data_file(bytes);
  for (const std::string& error : result.errors)
    ADD_FAILURE() << "read error: " << error;
  return std::move(result.file);
}

// The regions follow each other without gaps, and each offset is the length so far. The default
// Image gives word types and objects at 2, actions at 4, variables at 6, data at 20, code at 21
// and a size of 22. Offsets are 16 bits, so the image must stay below 65536 bytes.
std::vector<uint8_t> assemble(const Image& image) {
  std::vector<uint8_t> plain;
  auto word = [&](uint16_t v) {
    plain.push_back(uint8_t(v & 0xFF));
    plain.push_back(uint8_t(v >> 8));
  };
  auto table = [&](const std::vector<uint16_t>& entries) {
    word(static_cast<uint16_t>(entries.size()));
    for (uint16_t e : entries)
      word(e);
  };
  table(image.words);
  const auto word_types = static_cast<uint16_t>(plain.size());
  plain.insert(plain.end(), image.word_types.begin(), image.word_types.end());
  const auto objects = static_cast<uint16_t>(plain.size());
  table(image.objects);
  const auto actions = static_cast<uint16_t>(plain.size());
  table(image.actions);
  const auto variables = static_cast<uint16_t>(plain.size());
  table(std::vector<uint16_t>(image.variables, 0));
  const auto data = static_cast<uint16_t>(plain.size());
  plain.insert(plain.end(), image.data.begin(), image.data.end());
  const auto code = static_cast<uint16_t>(plain.size());
  plain.insert(plain.end(), image.code.begin(), image.code.end());

  // Fields not set below stay 0: the word table starts the image, and no handler is defined.
  std::vector<uint8_t> head(header::kSize, 0);
  auto put = [&](uint32_t position, uint16_t v) { put_le16(&head[position], v); };
  put(header::kImageSize, static_cast<uint16_t>(plain.size()));
  std::copy(kMagic.begin(), kMagic.end(), head.begin() + header::kMagic);
  put(header::kFormatVersion, kFormatVersion);
  const std::string name = "handmade";
  std::copy(name.begin(), name.end(), head.begin() + header::kAdventureName);
  put(header::kWordTypeTableOffset, word_types);
  put(header::kObjectTableOffset, objects);
  put(header::kActionTableOffset, actions);
  put(header::kVariableTableOffset, variables);
  put(header::kDataSpaceOffset, data);
  put(header::kCodeSpaceOffset, code);
  // Text and image share block 1, which leaves the text area empty.
  put(header::kImageBlock, 1);
  put(header::kTextBlock, 1);
  put(header::kSaveAreaOffset, variables);
  put(header::kSaveAreaSize, static_cast<uint16_t>(code - variables));

  // Only the header's bytes are scrambled; the rest of block 0 has to stay raw zeros for the
  // check.
  std::vector<uint8_t> file(kBlockSize, 0);
  for (size_t i = 0; i < head.size(); ++i)
    file[i] = data_scramble(head[i]);
  for (uint8_t b : plain)
    file.push_back(data_scramble(b));
  return file;
}

Patch::Patch(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

// Words are stored low byte first. at() throws on a position past the end, so a wrong offset in a
// test does not touch other memory.
uint16_t Patch::word_at(size_t position) const {
  return uint16_t(data_unscramble(bytes_.at(position)) |
                  (data_unscramble(bytes_.at(position + 1)) << 8));
}

void Patch::set_word_at(size_t position, uint16_t value) {
  bytes_.at(position) = data_scramble(uint8_t(value & 0xFF));
  bytes_.at(position + 1) = data_scramble(uint8_t(value >> 8));
}

uint16_t Patch::header_word(uint32_t position) const {
  return word_at(position);
}
void Patch::set_header_word(uint32_t position, uint16_t value) {
  set_word_at(position, value);
}

// Uses the image block now in the header, so changing that field first moves all later image, data
// and code edits.
size_t Patch::image_position(uint32_t image_offset) const {
  return size_t{header_word(header::kImageBlock)} * kBlockSize + image_offset;
}

void Patch::set_image_word(uint32_t image_offset, uint16_t value) {
  set_word_at(image_position(image_offset), value);
}

uint16_t Patch::data_word(uint32_t data_offset) const {
  return word_at(image_position(header_word(header::kDataSpaceOffset) + data_offset));
}

void Patch::set_data_word(uint32_t data_offset, uint16_t value) {
  set_word_at(image_position(header_word(header::kDataSpaceOffset) + data_offset), value);
}

void Patch::set_code_byte(uint32_t code_offset, uint8_t value) {
  bytes_.at(image_position(header_word(header::kCodeSpaceOffset) + code_offset)) =
      data_scramble(value);
}

// Code is the last region of the image, so it reaches to the image's end. With a size of 30 and
// code at 29 that is 1 byte, offset 0 alone.
size_t Patch::code_size() const {
  return size_t{header_word(header::kImageSize)} - header_word(header::kCodeSpaceOffset);
}

}  // namespace morlix::dumptest
