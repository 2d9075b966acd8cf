// Hand-corrupted data files: each gives a clear message, from the reader when
// the file cannot be read whole, from the check otherwise, and nothing of it
// is ever read out of bounds (the sanitizer build watches every case).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "dump.h"
#include "helpers.h"

namespace morlix::dumptest {
namespace {

// The cases lean on this source: two nouns give the noun list a second node that can loop back,
// the if with an else gives both a JUMP_IF_FALSE and a JUMP, and the printed strings give the text
// area something to damage.
const char* const kSource = R"(
  (adventure broken 1)
  (object lamp (noun lamp lantern) (property weight 5))
  (action take (verb take (pick up)) (code (if $dobject (print "Taken.") (print "No."))))
  (init (print "Hello"))
)";

// The file position of a string's first byte.
size_t string_position(uint32_t unit) {
  // Holds for compiled files, whose text area begins in block 1, right behind the block that holds
  // the header.
  return kBlockSize + kTextUnit * unit;
}

bool contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += "\n  " + line;
  return out;
}

// A case sets one of the two messages and leaves the other null. read_error is sought in the
// reader's first error only, while violation may stand in any line of the check's verdict.
struct Corruption {
  const char* name;
  std::function<void(std::vector<uint8_t>&, const DataFile&)> apply;
  const char* read_error;  // the reader's first error, or nullptr if the file still reads
  const char* violation;   // a line of the check's verdict
};

// Each case damages a fresh copy of one sound file, then reads and checks the copy. Record and
// instruction offsets come from the model of the undamaged file, so they follow the compiler's
// layout instead of being written out here.
TEST(CorruptFile, EachFaultGivesAClearMessage) {
  const std::vector<uint8_t> clean = compile_source(kSource);
  const DataFile model = read_clean(clean);
  // If the starting file already had a violation, a case could pass on a message that its own
  // damage did not cause, so the test stops here.
  ASSERT_TRUE(check_data_file(clean).empty());
  // Both references point into model and the cases capture them by reference, so model has to live
  // until the loop below is done.
  const Object& lamp = model.objects.at(0);
  const Action& take = model.actions.at(0);
  const Disassembly code = disassemble(model);
  // Gives the code offset of the first instruction with this mnemonic. A missing one is recorded
  // as a failure and 0 is returned, since a fatal ASSERT cannot be used in a lambda that returns a
  // value.
  auto first = [&](std::string_view mnemonic) {
    for (const Instruction& ins : code.instructions)
      if (ins.mnemonic == mnemonic) return ins.offset;
    ADD_FAILURE() << "no " << mnemonic;
    return uint16_t{0};
  };
  using B = std::vector<uint8_t>;
  using F = const DataFile&;

  // Cases that stop the reader come first, then those only the check finds. For the object count
  // case, a table takes 2 bytes for its count and 2 for each entry: one object has 2 + 2 = 4
  // bytes, but a count of 7 needs 2 + 2 * 7 = 16.
  const Corruption cases[] = {
      {"empty file", [](B& b, F) { b.clear(); }, "not a data file: too short (0 bytes", nullptr},
      {"shorter than a header", [](B& b, F) { b.resize(40); },
       "not a data file: too short (40 bytes", nullptr},
      {"longer than any data file", [](B& b, F) { b.resize(kMaxFileSize + 1); },
       "not a data file: too long (33619456 bytes; the format allows at most 33619455)", nullptr},
      {"wrong magic", [](B& b, F) { b[2] ^= 0x01; }, "not a data file: no \"MORLIX\" magic",
       nullptr},
      {"image cut short", [](B& b, F) { b.pop_back(); }, "truncated: the header puts an image of",
       nullptr},
      {"cut inside block 0", [](B& b, F) { b.resize(300); }, "but the file has 300 bytes", nullptr},
      {"image over the header", [](B& b, F) { Patch(b).set_header_word(header::kImageBlock, 0); },
       "image_block is 0", nullptr},
      {"table offsets out of order",
       [](B& b, F f) {
         // One past the start of the action table, which must not begin before the object table
         // ends.
         Patch(b).set_header_word(header::kObjectTableOffset, f.header.action_table_offset + 1);
       },
       "the table offsets are out of order", nullptr},
      {"object count larger than its table",
       [](B& b, F f) { Patch(b).set_image_word(f.header.object_table_offset, 7); },
       "object table: its count 7 needs 16 bytes, but the header gives it 4", nullptr},
      {"object record past the end",
       [](B& b, F f) { Patch(b).set_image_word(f.header.object_table_offset + 2, 60000); },
       "object 1: record at data offset 60000 lies outside the data space", nullptr},
      {"noun node past the end",
       [&](B& b, F) { Patch(b).set_data_word(lamp.record + object_record::kNouns, 0xFFF0); },
       "object 1 nouns: node at data offset 65520 lies outside the data space", nullptr},
      {"cyclic noun list",
       [&](B& b, F) {
         // The link of the second node, which ended the list, now leads to the head, so a reader
         // that just follows links would circle between the two nodes.
         Patch p(b);
         const uint16_t head = p.data_word(lamp.record + object_record::kNouns);
         const uint16_t second = p.data_word(head + list_node::kNext);
         p.set_data_word(second + list_node::kNext, head);
       },
       "object 1 nouns: the list loops back to its node at data offset", nullptr},
      {"cyclic verb phrase list",
       [&](B& b, F) {
         // The shortest possible loop: the head node names itself as its successor.
         Patch p(b);
         const uint16_t head = p.data_word(take.record + action_record::kVerbPhrases);
         p.set_data_word(head + list_node::kNext, head);
       },
       "action 1 verb phrases: the list loops back", nullptr},
      {"property pairs past the end",
       [&](B& b, F) {
         // A pair takes 4 bytes, so 0x3FFF pairs need 65532. With the 8 bytes in front of them the
         // record comes to 65540, which no longer fits in 16 bits, so this also tries the width of
         // the bounds arithmetic.
         Patch(b).set_data_word(lamp.record + object_record::kPropertyCount, 0x3FFF);
       },
       "object 1: its record at data offset", nullptr},
      {"dictionary entry past the end",
       [](B& b, F f) { Patch(b).set_image_word(f.header.word_table_offset + 2, 0xFFFF); },
       "word table entry 1: dictionary entry at data offset 65535 lies outside", nullptr},
      {"string without its terminator",
       [](B& b, F) {
         // Overwrites from the sixth byte of unit 3 up to unit 5, where the closing pad starts, so
         // no terminator is left. The letter is scrambled first because text is stored that way.
         for (size_t i = string_position(3) + 5; i < string_position(5); ++i)
           b[i] = text_scramble('x');
       },
       "text area: the string at unit 3 runs to the end of the text area", nullptr},
      {"stray byte in the closing pad",
       [](B& b, F f) { b[size_t{f.header.image_block} * kBlockSize - 1] = 7; },
       "text area: the closing pad from unit 5 holds a byte that is not a raw zero", nullptr},
      {"jump past the code end",
       [&](B& b, F) {
         // The operand is stored low byte first, so 0x10 and 0x27 make 0x2710, which is 10000.
         Patch p(b);
         const uint16_t jump = first("JUMP");
         p.set_code_byte(jump + 1, 0x10);
         p.set_code_byte(jump + 2, 0x27);
       },
       nullptr, "JUMP to 10000, outside the code space"},
      {"jump into an instruction",
       [&](B& b, F) {
         // Aims the branch at the first operand byte of the JUMP. Changing the low byte is enough,
         // as the high byte of a target is 0 in so short a program.
         Patch(b).set_code_byte(first("JUMP_IF_FALSE") + 1, uint8_t(first("JUMP") + 1));
       },
       nullptr, "which is not the start of an instruction"},
      {"action code past the code end",
       [&](B& b, F) { Patch(b).set_data_word(take.record + action_record::kCode, 9999); }, nullptr,
       "action 1: code offset 9999 lies outside the code space"},
      {"handler inside an instruction",
       [&](B& b, F) { Patch(b).set_header_word(header::kInitCode, first("JUMP") + 1); }, nullptr,
       "init handler: code offset"},
      {"last instruction cut off",
       [](B& b, F) {
         // The last byte of the code space becomes a JUMP, which leaves none of its 2 operand
         // bytes inside.
         Patch p(b);
         p.set_code_byte(static_cast<uint32_t>(p.code_size() - 1), JUMP);
       },
       nullptr, "JUMP needs 2 operand bytes, but the code space ends"},
      {"byte that is no opcode", [&](B& b, F) { Patch(b).set_code_byte(first("PRINT"), 53); },
       nullptr, "byte 53 is not an opcode"},
      {"word table out of key order",
       [](B& b, F f) {
         // The word table begins the image with its count at offset 0, so entries 1 and 2 lie at
         // offsets 2 and 4. Each gets the other's value, which keeps both valid and breaks only
         // the order.
         Patch p(b);
         p.set_image_word(2, f.dictionary[1].entry);
         p.set_image_word(4, f.dictionary[0].entry);
       },
       nullptr, "does not sort after"},
      {"stray byte in block 0", [](B& b, F) { b[100] = 1; }, nullptr,
       "block 0: 1 byte after the header is not a raw zero, the first at file position 100"},
      {"bytes after the image", [](B& b, F) { b.push_back(0); }, nullptr, "file length: "},
      {"text block moved", [](B& b, F) { Patch(b).set_header_word(header::kTextBlock, 2); },
       nullptr, "text_block is 2"},
      {"word number past the word count",
       [&](B& b, F) {
         // The inner call gives the offset of the first noun node, whose first word is the word
         // number. The list itself stays intact, so the file still reads.
         Patch p(b);
         p.set_data_word(p.data_word(lamp.record + object_record::kNouns), 400);
       },
       nullptr, "object 1 nouns: word 400 is not a word number"},
  };

  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that damage does not add up from one case to the next.
    std::vector<uint8_t> bytes = clean;
    c.apply(bytes, model);
    const ReadResult result = read_data_file(bytes);
    const std::vector<std::string> violations = check_data_file(bytes);
    if (c.read_error != nullptr) {
      // Fatal, because front() below must not be called on an empty vector.
      ASSERT_FALSE(result.errors.empty());
      EXPECT_NE(result.errors.front().find(c.read_error), std::string::npos)
          << result.errors.front();
      EXPECT_EQ(violations.front(), result.errors.front()) << "the check lists read errors first";
    } else {
      // The damage must stay invisible to the reader, which shows that the message comes from the
      // check's own rules.
      EXPECT_TRUE(result.ok()) << joined(result.errors);
      EXPECT_TRUE(contains(violations, c.violation)) << joined(violations);
      // The tool shows such a file; both renderings must cope with it.
      EXPECT_FALSE(dump::render_text(result.file, {}).empty());
      EXPECT_FALSE(dump::render_json(result.file, {}).empty());
    }
  }
}

// The reader, the check and both renderings finish on any bytes. The
// renderings only follow the model, so they run on a share of the cases,
// which keeps the sanitizer build quick.
void exercise(const std::vector<uint8_t>& bytes, bool render) {
  const ReadResult result = read_data_file(bytes);
  // The verdict is dropped on purpose: damaged bytes may or may not be sound, and what counts is
  // that the call returns.
  check_data_file(bytes);
  if (result.ok() && render) {
    dump::render_text(result.file, {});
    dump::render_json(result.file, {});
  }
}

TEST(CorruptFile, NoTruncationOrChangedByteCrashesOrHangs) {
  const std::vector<uint8_t> clean = compile_example();
  // Cuts at 0, 7, 14 and so on, always below the full length, so the empty file is tried too.
  for (size_t size = 0; size < clean.size(); size += 7)
    exercise(std::vector<uint8_t>(clean.begin(), clean.begin() + static_cast<long>(size)), true);
  // Every byte of the header and the image; in block 0's zeros and the text
  // area, whose bytes are read alike, every fifth.
  const size_t image = size_t{read_clean(clean).header.image_block} * kBlockSize;
  // Counts the changed files, so that the first and then every fourth one is also rendered.
  int changes = 0;
  for (size_t i = 0; i < clean.size(); i += (i < header::kSize || i >= image) ? 1 : 5) {
    std::vector<uint8_t> bytes = clean;
    // Flipping all eight bits makes sure that the byte differs from the original.
    bytes[i] ^= 0xFF;
    exercise(bytes, changes++ % 4 == 0);
  }
}

TEST(CorruptFile, NoRandomChangeOfSeveralBytesCrashesOrHangs) {
  const std::vector<uint8_t> clean = compile_example();
  const size_t image = size_t{read_clean(clean).header.image_block} * kBlockSize;
  // A fixed seed gives the same 300 files on each run, so a failure can be repeated.
  std::mt19937 random(4);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = clean;
    // Places are drawn from the image alone. One place may be drawn twice, so a round changes at
    // most six bytes.
    for (int k = 0; k < 6; ++k)
      bytes[image + random() % (bytes.size() - image)] = static_cast<uint8_t>(random());
    exercise(bytes, true);
  }
}

// Records that share one long list or one long run of property pairs many
// times over: reading stops at a bound instead of producing gigabytes.
TEST(CorruptFile, SharedRecordsAreReadWithinABound) {
  // One record at data offset 1, named by 5000 objects.
  auto shared = [](uint16_t property_count, uint16_t list_nodes) {
    Image image;
    // The record starts at offset 1 with 8 fixed bytes and 4 for each pair, so the list follows at
    // 9 + 4 * property_count. Without pairs that is 9; without nodes the head is 0, the empty
    // list.
    const uint16_t list = list_nodes == 0 ? 0 : uint16_t(9 + 4 * property_count);
    // Offset 0 means none in a link, so a filler byte takes it and the record lands at offset 1.
    image.data = {0};
    auto word = [&](uint16_t v) {
      image.data.push_back(uint8_t(v & 0xFF));
      image.data.push_back(uint8_t(v >> 8));
    };
    // The four words in front of the pairs, in order: class, nouns, adjectives and the number of
    // pairs.
    word(0);
    word(list);
    word(0);
    word(property_count);
    for (uint16_t i = 0; i < property_count; ++i) {
      word(1);
      word(0);
    }
    for (uint16_t i = 0; i < list_nodes; ++i) {
      word(0);
      // The last node ends the list with 0; node i otherwise links to the node 4 bytes further on.
      word(i + 1 == list_nodes ? 0 : uint16_t(list + 4 * (i + 1)));
    }
    // Followed for each object, 3900 pairs or nodes come to 5000 * 3900 = 19.5 million, from an
    // image that still fits 16-bit offsets.
    image.objects.assign(5000, 1);
    return assemble(image);
  };
  // The bound is tried once with pairs alone and once with list nodes alone, so both kinds must
  // count towards it.
  for (const auto& bytes : {shared(3900, 0), shared(0, 3900)}) {
    const ReadResult result = read_data_file(bytes);
    EXPECT_TRUE(contains(result.errors, "list nodes and property pairs in all"))
        << joined(result.errors);
  }
}

}  // namespace
}  // namespace morlix::dumptest
