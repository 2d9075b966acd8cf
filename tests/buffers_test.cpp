// The mechanisms whose inside matters: output buffering and counting, the
// scrambled forms, the data space's limit, and the code buffer's jump chains.
#include <gtest/gtest.h>

#include <memory>

#include "codegen/code_buffer.h"
#include "datafile/data_space.h"
#include "datafile/output_stream.h"
#include "platform/file_system.h"
#include "source/source_reader.h"
#include "support.h"

namespace morlix::test {
namespace {

// Records every write request the stream makes.
class RecordingFile final : public OutputFile {
 public:
  // Both vectors are borrowed: request sizes go straight into the first and the second backs the
  // inner file, so they have to outlive this object.
  explicit RecordingFile(std::vector<size_t>* writes, std::vector<uint8_t>* bytes)
      : writes_(writes), inner_(bytes) {}
  size_t write(const uint8_t* data, size_t size) override {
    // The size is noted before the inner write, so a request counts whatever the inner file
    // returns.
    writes_->push_back(size);
    return inner_.write(data, size);
  }
  int64_t seek(uint32_t position) override { return inner_.seek(position); }
  int close() override { return 0; }

 private:
  std::vector<size_t>* writes_;
  MemoryOutputFile inner_;
};

// The vectors belong to the file system, not to the file it hands out, so a test can still read
// them once the stream has closed its output.
class RecordingFileSystem final : public FileSystem {
 public:
  std::vector<size_t> writes;
  std::vector<uint8_t> bytes;
  std::unique_ptr<InputFile> open_input(const std::string&) override { return nullptr; }
  std::unique_ptr<OutputFile> create_output(const std::string&) override {
    return std::make_unique<RecordingFile>(&writes, &bytes);
  }
};

// Member order matters: the console takes the address of printed and the stream takes the console,
// so each is declared before its user. Destruction runs backwards, so output goes while files and
// its vectors still exist.
struct StreamRig {
  StreamRig() : console(&printed), output(console) { output.create_output(files, "out"); }
  std::string printed;
  Console console;
  RecordingFileSystem files;
  OutputStream output;
};

TEST(OutputStream, WritesWholeBuffersAndNothingWhenEmpty) {
  StreamRig rig;
  // One byte short of the 8192-byte buffer, so nothing may reach the file until the next byte
  // fills it.
  for (int i = 0; i < 8191; ++i)
    rig.output.write_raw_byte(1);
  EXPECT_TRUE(rig.files.writes.empty());
  rig.output.write_raw_byte(1);
  EXPECT_EQ(rig.files.writes, std::vector<size_t>{8192});
  // The buffer has just been written out and is empty; a flush now must not add a request of size
  // 0.
  rig.output.flush_output();
  EXPECT_EQ(rig.files.writes, std::vector<size_t>{8192});
  rig.output.write_raw_byte(1);
  EXPECT_EQ(rig.output.close_output(), 0);
  EXPECT_EQ(rig.files.writes, (std::vector<size_t>{8192, 1}));
}

TEST(OutputStream, PositionDoesNotWrapAt64K) {
  StreamRig rig;
  // 70000 is past 65535; a 16-bit counter would come back as 70000 - 65536 = 4464.
  for (int i = 0; i < 70000; ++i)
    rig.output.write_raw_byte(0);
  EXPECT_EQ(rig.output.output_position(), 70000u);
}

TEST(OutputStream, ScrambledForms) {
  StreamRig rig;
  rig.output.write_data_word(0x1234);
  rig.output.write_data_byte(0);
  rig.output.write_text_byte(0);
  rig.output.write_raw_byte(10);
  // Five bytes are far from filling the buffer, so they reach the file only through the close.
  rig.output.close_output();
  const std::vector<uint8_t>& b = rig.files.bytes;
  ASSERT_EQ(b.size(), 5u);
  // The operand is promoted to int before ~ and the subtraction, so the cast is needed to bring
  // the result back to 8 bits. The word goes out low byte first: 0x34, then 0x12.
  EXPECT_EQ(b[0], uint8_t(~0x34 - kScrambleOffset));
  EXPECT_EQ(b[1], uint8_t(~0x12 - kScrambleOffset));
  EXPECT_EQ(b[3], uint8_t(b[2] + 1));  // text zero is one more than data zero
  EXPECT_EQ(b[4], 10);                 // nothing inserted before a line feed
  EXPECT_EQ(data_unscramble(b[0]), 0x34);
  EXPECT_EQ(text_unscramble(b[3]), 0);
}

TEST(OutputStream, SeekOverwritesInPlaceAndKeepsTheLength) {
  StreamRig rig;
  for (int i = 0; i < 600; ++i)
    rig.output.write_raw_byte(7);
  // All 600 bytes still fit in the buffer here, so they must reach the file before the position
  // moves. The 62 new bytes then cover offsets 0 to 61 and leave the other 538 alone.
  rig.output.seek_output(0);
  EXPECT_EQ(rig.output.output_position(), 0u);
  for (int i = 0; i < 62; ++i)
    rig.output.write_raw_byte(9);
  rig.output.close_output();
  ASSERT_EQ(rig.files.bytes.size(), 600u);
  EXPECT_EQ(rig.files.bytes[61], 9);
  EXPECT_EQ(rig.files.bytes[62], 7);
}

// The reader is built from console and files, and diagnostics from console and reader, so the
// declaration order has to stay as it is.
struct SpaceRig {
  SpaceRig() : console(&printed), reader(console, files), diagnostics(console, reader) {}
  std::string printed;
  Console console;
  MemoryFileSystem files;
  SourceReader reader;
  Diagnostics diagnostics;
};

TEST(DataSpace, HandsOutFromOneUpToTheVeryEnd) {
  SpaceRig rig;
  DataSpace data(rig.console);
  EXPECT_EQ(data.allocate_data(8), 1);
  // The first block covers offsets 1 to 8, so this one starts at 9 and ends at 16383. The size of
  // 16384 also counts offset 0, which is never handed out.
  EXPECT_EQ(data.allocate_data(16383 - 8), 9);
  EXPECT_EQ(data.data_size(), 16384);
  EXPECT_THROW(data.allocate_data(1), FatalError);
  EXPECT_EQ(rig.printed, "out of data space\n");
}

TEST(DataSpace, WordsAreLittleEndianAndBytesKeepTheLowBits) {
  SpaceRig rig;
  DataSpace data(rig.console);
  data.allocate_data(20);
  data.put_data_word(10, 0x1234);
  EXPECT_EQ(data.get_data_byte(10), 0x34);
  EXPECT_EQ(data.get_data_byte(11), 0x12);
  EXPECT_EQ(data.get_data_word(10), 0x1234);
  data.put_data_byte(3, 0x105);
  EXPECT_EQ(data.get_data_byte(3), 0x05);
}

TEST(CodeBuffer, EmitsFromOffsetOneLittleEndian) {
  SpaceRig rig;
  CodeBuffer code(rig.diagnostics);
  // The return value is the offset of the first byte emitted. 300 is 0x012C and becomes 44, 1; -2
  // is 0xFFFE and becomes 254, 255.
  EXPECT_EQ(code.emit_byte(6), 1);
  EXPECT_EQ(code.emit_word(300), 2);
  EXPECT_EQ(code.emit_word(-2), 4);
  const uint8_t* b = code.bytes();
  EXPECT_EQ(std::vector<uint8_t>(b, b + 6), (std::vector<uint8_t>{0, 6, 44, 1, 254, 255}));
}

// Each unresolved operand word holds the offset of the previous one, with 0 as the end. Here a =
// 1, b = 3 and c = 5, so the walk goes 5, 3, 1, and each link has to be read before the target
// overwrites it.
TEST(CodeBuffer, ChainsArePatchedNewestFirstAndEndAtZero) {
  SpaceRig rig;
  CodeBuffer code(rig.diagnostics);
  code.patch_chain(0, 99);  // the empty chain changes nothing
  int a = code.emit_word(0);
  int b = code.emit_word(a);
  int c = code.emit_word(b);
  const uint8_t* bytes = code.bytes();
  EXPECT_EQ(get_le16(bytes + b), a);
  EXPECT_EQ(get_le16(bytes + c), b);
  code.patch_chain(c, 300);
  for (int p : {a, b, c})
    EXPECT_EQ(get_le16(bytes + p), 300);
  int single = code.emit_word(0);
  code.patch_chain(single, 7);
  EXPECT_EQ(get_le16(bytes + single), 7);
}

TEST(CodeBuffer, LinksOutsideTheSpaceEndTheWalk) {
  SpaceRig rig;
  CodeBuffer code(rig.diagnostics);
  // A word at 16383 would need a byte at 16384, past the end, so this link cannot be followed; nor
  // can -5. The word holding the bad link is still patched.
  int p = code.emit_word(16383);
  int q = code.emit_word(-5);
  code.patch_chain(p, 9);
  code.patch_chain(q, 9);
  EXPECT_EQ(get_le16(code.bytes() + p), 9);
  EXPECT_EQ(get_le16(code.bytes() + q), 9);
}

TEST(CodeBuffer, FullSpaceReportsEveryByteAndStopsPatching) {
  SpaceRig rig;
  CodeBuffer code(rig.diagnostics);
  while (code.code_size() < 16383)
    code.emit_byte(1);
  EXPECT_EQ(code.emit_byte(5), 16383);  // the last byte still fits
  EXPECT_EQ(code.code_size(), 16384);
  EXPECT_EQ(rig.diagnostics.error_count(), 0);
  EXPECT_EQ(code.emit_byte(5), 16383);
  // A word that does not fit reports once per byte, which with the single byte before it makes
  // three errors. The stored bytes stay as they were, as the checks below show.
  EXPECT_EQ(code.emit_word(0), 16382);
  EXPECT_EQ(rig.diagnostics.error_count(), 3);
  EXPECT_EQ(rig.printed.find(">>> insufficient code space <<<"), 0u);
  // A chain in hand is stale once the space has overflowed: nothing is written.
  code.patch_chain(16382, 0x0909);
  EXPECT_EQ(code.bytes()[16382], 1);
  EXPECT_EQ(code.bytes()[16383], 5);
}

}  // namespace
}  // namespace morlix::test
