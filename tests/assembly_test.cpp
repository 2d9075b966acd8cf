// The data file as a whole: header, text area and its closing pad, image
// regions, dictionary entries, statistics and the notes of the assembly.
#include <gtest/gtest.h>

#include "support.h"

namespace morlix::test {
namespace {

// Scrambles each byte by itself, whatever its position, so header and image can be prepared
// separately and then joined.
std::vector<uint8_t> data_scrambled(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out;
  for (uint8_t b : plain)
    out.push_back(data_scramble(b));
  return out;
}

// Pins down every byte of the output for an empty source, so a change to the layout shows up here
// first.
TEST(Assembly, EmptySourceGivesTheSmallestFile) {
  Compiled c = compile("");
  ASSERT_EQ(c.status, 0);
  // The offsets follow from the image below: 4 bytes of word table, 1 of types, 2 each for objects
  // and actions, 14 of variables and 6 of data give 4, 5, 7, 9, 23 and 29; one byte of code makes
  // the size 30. The save area starts at the variables (9) and spans their 14 bytes plus 1 of
  // data: 15.
  std::vector<uint8_t> header = {
      30,  0,   'M', 'O', 'R', 'L', 'I', 'X', 102, 0,  // size, magic, format
      'A', 'D', 'V', 'E', 'N', 'T', 'U', 'R', 'E', 0, 0,  0, 0,  0, 0, 0, 0, 0,  // name
      0,   0,                                                                    // version
      0,   0,   4,   0,   5,   0,   7,   0,   9,   0, 23, 0, 29, 0,              // table offsets
      1,   0,   1,   0,                                // image and text block
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // handlers
      9,   0,   15,  0,                                // save area
  };
  std::vector<uint8_t> image = {
      1, 0, 1, 0,                                    // word table: "to" at data offset 1
      4,                                             // its type: preposition
      0, 0,                                          // no objects
      0, 0,                                          // no actions
      6, 0, 0, 0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  // six variables
      0, 1, 0, 't', 'o', 0,                          // data: offset 0, then the entry of "to"
      0,                                             // code: offset 0
  };
  std::vector<uint8_t> expected = data_scrambled(header);
  // The fill comes after the scrambling, so the rest of the header block is expected as raw zeros.
  expected.resize(512, 0);
  std::vector<uint8_t> scrambled_image = data_scrambled(image);
  expected.insert(expected.end(), scrambled_image.begin(), scrambled_image.end());
  EXPECT_EQ(c.outputs.at("game.dat"), expected);
  // The absent adventure line counts as an error although the status is 0. The 5 dictionary bytes
  // are the entry of "to": two for the number, two letters and a zero.
  EXPECT_EQ(c.console, std::string(kBanner) +
                           ">>> no adventure identification information <<<\n"
                           "[ words:      1 ]\n"
                           "[ word types: 1 ]\n"
                           "[ objects:    0 ]\n"
                           "[ actions:    0 ]\n"
                           "[ variables:  6 ]\n"
                           "[ data:       1 ]\n"
                           "[ code:       1 ]\n"
                           "[ dictionary: 5 ]\n"
                           "[ text:       0 ]\n"
                           "[ save area:  15 ]\n"
                           "[ errors:     1 ]\n");
}

TEST(Assembly, TextAreaClosesOnABlockBoundaryWithRawZeros) {
  struct Case {
    std::string strings;
    uint16_t image_block;
    long text;
  };
  // A string is stored with a closing zero and filled up to whole units of 4 bytes: "abcd" needs 5
  // bytes and so takes 8.
  const Case cases[] = {
      {"\"hello\"", 2, 512},  // 2 units, then 126 units of pad
      {"\"abcd\"", 2, 512},   // 4 bytes take two units
      {"", 1, 0},             // no strings: no pad
  };
  for (const Case& k : cases) {
    Compiled c =
        compile("(adventure a 1)\n(define s " + (k.strings.empty() ? "1" : k.strings) + ")\n");
    DataFile f = c.file();
    EXPECT_EQ(f.field(header::kImageBlock), k.image_block);
    EXPECT_EQ(f.field(header::kTextBlock), 1);
    EXPECT_EQ(statistic(c.console, "text"), k.text);
    EXPECT_EQ(f.bytes().size(), k.image_block * 512u + f.field(header::kImageSize));
  }
  // "hello" takes units 0 and 1, so "x" starts at unit 2. Together they fill 3 units, or 12 bytes,
  // which is where the pad begins.
  Compiled c = compile("(adventure a 1)\n(define s \"hello\" u \"x\")\n");
  DataFile f = c.file();
  EXPECT_EQ(f.string_at(0), "hello");
  EXPECT_EQ(f.string_at(2), "x");
  for (size_t p = 512 + 12; p < 1024; ++p)
    ASSERT_EQ(f.bytes()[p], 0) << p;                  // the pad is raw
  EXPECT_EQ(text_unscramble(f.bytes()[512 + 5]), 0);  // the string's zeros are not
  EXPECT_NE(f.bytes()[512 + 5], 0);
}

// The boundary case: 64 strings of 8 bytes make exactly 512, so the image must follow at block 2
// without an extra block of pad.
TEST(Assembly, StringsFillingWholeBlocksGetNoPad) {
  std::string source = "(adventure a 1)\n(define";
  for (int i = 0; i < 64; ++i)
    source += " s" + std::to_string(i) + " \"1234567\"";  // 2 units each
  Compiled c = compile(source + ")\n");
  EXPECT_EQ(c.file().field(header::kImageBlock), 2);
  EXPECT_EQ(statistic(c.console, "text"), 512);
}

// Checks the header fields against each other and against the printed statistics, so most of the
// expected values move along with the source above.
TEST(Assembly, HeaderOffsetsAreConsistent) {
  Compiled c = compile(
      "(adventure castle-of-doom-and-despair 3)\n"
      "(adjective red blue green)\n"
      "(variable score)\n"
      "(object lamp (noun lamp))\n"
      "(action take (verb take))\n"
      "(init (print \"hi\"))\n");
  DataFile f = c.file();
  EXPECT_EQ(f.adventure_name(), "castle-of-doom-and");
  EXPECT_EQ(f.field(header::kAdventureVersion), 3);
  EXPECT_EQ(f.field(header::kWordTableOffset), 0);
  EXPECT_EQ(f.field(header::kWordTypeTableOffset), 2 + 2 * statistic(c.console, "words"));
  // Six words: an odd-length word-type table, and nothing realigned after it.
  EXPECT_EQ(f.field(header::kObjectTableOffset), f.field(header::kWordTypeTableOffset) + 6);
  EXPECT_EQ(f.field(header::kImageSize),
            f.field(header::kCodeSpaceOffset) + statistic(c.console, "code"));
  // Seven variables: the six that even an empty source has, and score. With the count in front
  // they take 16 bytes.
  EXPECT_EQ(f.field(header::kDataSpaceOffset), f.field(header::kSaveAreaOffset) + 2 + 2 * 7);
  EXPECT_EQ(f.field(header::kSaveAreaOffset), f.field(header::kVariableTableOffset));
  EXPECT_EQ(f.field(header::kSaveAreaSize), 2 + 2 * 7 + statistic(c.console, "data"));
  // Code offset 0 is already taken by a zero byte, as in the empty file, so the first code
  // compiled lands at 1.
  EXPECT_EQ(f.field(header::kInitCode), 1);
  // One block of header and one of text, since "hi" is the only string, come before the image.
  EXPECT_EQ(f.bytes().size(), 1024u + f.field(header::kImageSize));
  for (size_t p = 62; p < 512; ++p)
    ASSERT_EQ(f.bytes()[p], 0) << p;
}

// The input has 19 letters, one more than the field holds. The bytes are read straight from the
// field, at 10 to 27, to see that the last place holds a letter.
TEST(Assembly, AdventureNameIsLowerCasedAndEighteenLong) {
  Compiled c = compile("(adventure ABCDEFGHIJKLMNOPQRS 1)\n");
  std::vector<uint8_t> bytes = c.outputs.at("game.dat");
  std::string name;
  for (int i = 10; i < 28; ++i)
    name.push_back(static_cast<char>(data_unscramble(bytes[i])));
  EXPECT_EQ(name, "abcdefghijklmnopqr");  // no terminator at 18 characters
}

// "to" is there from the start as word 1; the others are numbered in source order, and "ye" shares
// the 3 of "the". That gives five spellings but four types. Each entry costs its cut spelling plus
// 3 bytes.
TEST(Assembly, DictionaryEntriesInKeyOrderWithCutSpellings) {
  Compiled c = compile(
      "(adventure a 1)\n(adjective zebra)\n(article the)\n(synonym the ye)\n(adjective "
      "extraordinary)\n");
  DataFile f = c.file();
  std::vector<std::pair<std::string, uint16_t>> expected = {
      {"extrao", 4}, {"the", 3}, {"to", 1}, {"ye", 3}, {"zebra", 2}};
  EXPECT_EQ(f.words(), expected);
  EXPECT_EQ(statistic(c.console, "words"), 5);
  EXPECT_EQ(statistic(c.console, "word types"), 4);
  EXPECT_EQ(statistic(c.console, "dictionary"), (6 + 3) + (3 + 3) + (2 + 3) + (2 + 3) + (5 + 3));
}

// One word of unknown type gives two lines, one for each spelling bound to its number, and neither
// raises the error count.
TEST(Assembly, WordsOfUnknownTypeArePrintedNotCounted) {
  Compiled c = compile("(adventure a 1)\n(action go (verb (go up)))\n(synonym up upward)\n");
  EXPECT_EQ(c.messages(),
            "[ action: go ]\nType of word up is unknown\nType of word upward is unknown\n");
  EXPECT_EQ(statistic(c.console, "errors"), 0);
}

// Mere use numbers an object: box is 1, lamp 2 and ghost 3, so the count is 3 though one is
// defined. Unlike words of unknown type, these notes count as errors.
TEST(Assembly, UndefinedObjectsAreNotedAndLeftZero) {
  Compiled c = compile("(adventure a 1)\n(object box)\n(init (print-noun lamp) ghost)\n");
  EXPECT_EQ(c.messages(),
            "[ object: box ]\n[ compiling init code ]\n>>> Object lamp is undefined <<<\n"
            ">>> Object ghost is undefined <<<\n");
  DataFile f = c.file();
  EXPECT_EQ(f.object_count(), 3);
  EXPECT_NE(f.object_record(1), 0);
  EXPECT_EQ(f.object_record(2), 0);
  EXPECT_EQ(statistic(c.console, "errors"), 2);
}

TEST(Assembly, DictionaryThatDoesNotFitEndsTheRunBeforeTheHeader) {
  // 78 objects of 50 properties take 16224 bytes; twenty nouns take 80 more,
  // and their entries no longer fit.
  std::string source = "(adventure a 1)\n";
  // The objects reuse the same 50 property names; it is their records, 208 bytes each, that use up
  // the space.
  for (int i = 0; i < 78; ++i) {
    source += "(object o" + std::to_string(i) + " (property";
    for (int p = 0; p < 50; ++p)
      source += " p" + std::to_string(p) + " 1";
    source += "))\n";
  }
  source += "(object nouns (noun";
  // The names run from "nouna" to "nount", five letters each, so none is cut and all twenty get
  // entries of their own.
  for (int i = 0; i < 20; ++i)
    source += " noun" + std::string(1, char('a' + i));
  source += "))\n";
  Compiled c = compile(source);
  EXPECT_EQ(c.status, 1);
  // The message is 18 characters long with its line end, so it must be the last thing printed.
  EXPECT_EQ(c.console.substr(c.console.size() - 18), "out of data space\n");
  EXPECT_EQ(c.console.find("[ words:"), std::string::npos);
  EXPECT_TRUE(c.outputs.at("game.dat").empty());  // nothing was flushed
}

}  // namespace
}  // namespace morlix::test
