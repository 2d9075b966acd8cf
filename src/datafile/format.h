// The data file: the one product of a compilation and the contract with the
// interpreter that loads it. Everything here is fixed to the byte.
//
//   block 0      header (62 bytes, data-scrambled), then raw zeros to 512
//   block 1..    text area: string literals, text-scrambled, 4-byte units,
//                closed with raw zero units on a 512-byte boundary
//   image_block  the image: word table, word-type table, object table,
//                action table, variable table, data space, code space
//                (every byte data-scrambled, every word little-endian)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morlix {

inline constexpr uint32_t kBlockSize = 512;
inline constexpr uint32_t kTextUnit = 4;         // bytes per text-area unit
inline constexpr uint32_t kUnitsPerBlock = 128;  // kBlockSize / kTextUnit
inline constexpr uint16_t kFormatVersion = 102;
inline constexpr std::string_view kMagic = "MORLIX";
inline constexpr std::string_view kDefaultAdventureName = "ADVENTURE";
inline constexpr size_t kAdventureNameLength = 18;
// The header gives the image's block and size in 16-bit words: the image
// begins at block 65535 at the latest, and no data file is longer than an
// image of 65535 bytes there, 33619455 bytes.
inline constexpr uint32_t kMaxImageBlock = 0xFFFF;
inline constexpr size_t kMaxFileSize = size_t{kMaxImageBlock} * kBlockSize + 0xFFFF;

// What one data file can hold. The compiler stops at these limits, and a
// reader takes a file past them for one it did not make.
inline constexpr int kMaxObjects = 500;
inline constexpr int kMaxActions = 200;  // actions, functions and methods
inline constexpr int kMaxWords = 500;    // word numbers; synonyms share one
// A dictionary entry keeps this many characters of a word's spelling.
inline constexpr size_t kSignificantCharacters = 6;
// The data space and the code space are each at most this many bytes.
inline constexpr int kDataSpaceSize = 16384;
inline constexpr int kCodeSpaceSize = 16384;
// The variables every game has, numbered 1..6 in this order.
inline constexpr std::array<std::string_view, 6> kPredefinedVariables = {
    "$actor", "$action", "$dobject", "$ndobjects", "$iobject", "$ocount"};

// The one fixed value that both the compiler and the interpreter use to
// scramble the bytes of every data file.
inline constexpr uint8_t kScrambleOffset = 0x2A;

// Stored forms of a byte: the header and the image are data-scrambled, the
// strings of the text area text-scrambled, the padding raw.
constexpr uint8_t data_scramble(uint8_t b) {
  return uint8_t(uint8_t(~b) - kScrambleOffset);
}
constexpr uint8_t data_unscramble(uint8_t s) {
  return uint8_t(~uint8_t(s + kScrambleOffset));
}
constexpr uint8_t text_scramble(uint8_t b) {
  return uint8_t(b - kScrambleOffset);
}
constexpr uint8_t text_unscramble(uint8_t s) {
  return uint8_t(s + kScrambleOffset);
}

// Header field positions (all 16-bit little-endian words unless noted).
namespace header {
inline constexpr uint32_t kImageSize = 0;
inline constexpr uint32_t kMagic = 2;  // 6 bytes
inline constexpr uint32_t kFormatVersion = 8;
inline constexpr uint32_t kAdventureName = 10;  // 18 bytes
inline constexpr uint32_t kAdventureVersion = 28;
inline constexpr uint32_t kWordTableOffset = 30;
inline constexpr uint32_t kWordTypeTableOffset = 32;
inline constexpr uint32_t kObjectTableOffset = 34;
inline constexpr uint32_t kActionTableOffset = 36;
inline constexpr uint32_t kVariableTableOffset = 38;
inline constexpr uint32_t kDataSpaceOffset = 40;
inline constexpr uint32_t kCodeSpaceOffset = 42;
inline constexpr uint32_t kImageBlock = 44;
inline constexpr uint32_t kTextBlock = 46;
inline constexpr uint32_t kInitCode = 48;
inline constexpr uint32_t kUpdateCode = 50;
inline constexpr uint32_t kBeforeCode = 52;
inline constexpr uint32_t kAfterCode = 54;
inline constexpr uint32_t kErrorCode = 56;
inline constexpr uint32_t kSaveAreaOffset = 58;
inline constexpr uint32_t kSaveAreaSize = 60;
inline constexpr uint32_t kSize = 62;
}  // namespace header

// The five handlers, in the order of their header slots.
enum class Handler { kInit, kUpdate, kBefore, kAfter, kError };
inline constexpr size_t kHandlerCount = 5;
inline constexpr std::array<std::string_view, kHandlerCount> kHandlerNames = {
    "init", "update", "before", "after", "error"};
// The header field of handler slot i: init's is header::kInitCode.
constexpr uint32_t handler_field(size_t i) {
  return header::kInitCode + 2 * static_cast<uint32_t>(i);
}

// The image's regions, as image offsets. Each follows from the sizes of the
// regions before it: the word table (a count, then the data-space offset of
// each dictionary entry), the word-type table (a byte per word number), the
// object, action and variable tables (a count, then a word each), the data
// space (records, then the dictionary entries) and the code space. Wide, so
// that an image past 65535 bytes can be seen before it is written.
struct ImageLayout {
  long word_table = 0;
  long word_type_table;
  long object_table;
  long action_table;
  long variable_table;
  long data_space;
  long code_space;
  long image_size;
  // The save area is the variable table and the records before the
  // dictionary entries.
  long save_area_size;
};
struct ImageSizes {
  long entries;  // dictionary entries (the word table's count)
  long words;    // word numbers (the word-type table's bytes)
  long objects;
  long actions;
  long variables;
  long records;     // data space bytes before the dictionary entries, offset 0 included
  long data_space;  // the whole data space
  long code_space;
};
constexpr ImageLayout image_layout(const ImageSizes& n) {
  ImageLayout at;
  at.word_type_table = at.word_table + 2 + 2 * n.entries;
  at.object_table = at.word_type_table + n.words;
  at.action_table = at.object_table + 2 + 2 * n.objects;
  at.variable_table = at.action_table + 2 + 2 * n.actions;
  at.data_space = at.variable_table + 2 + 2 * n.variables;
  at.code_space = at.data_space + n.data_space;
  at.image_size = at.code_space + n.code_space;
  at.save_area_size = 2 + 2 * n.variables + n.records;
  return at;
}

// Object record: class, nouns, adjectives, property count, then n pairs of
// (property word, value). Bit 15 of a property word marks a class property
// or a method; a method's value is the action number of its routine.
namespace object_record {
inline constexpr uint16_t kClass = 0;
inline constexpr uint16_t kNouns = 2;
inline constexpr uint16_t kAdjectives = 4;
inline constexpr uint16_t kPropertyCount = 6;
inline constexpr uint16_t kPairs = 8;
inline constexpr uint16_t kPairSize = 4;
inline constexpr size_t kMaxProperties = 50;  // inherited pairs included
}  // namespace object_record
inline constexpr uint16_t CLASS_PROPERTY_BIT = 0x8000;

// Action record, also made for every function and method.
namespace action_record {
inline constexpr uint16_t kVerbPhrases = 0;
inline constexpr uint16_t kPrepositions = 2;
inline constexpr uint16_t kRequiredFlags = 4;  // byte
inline constexpr uint16_t kOptionalFlags = 5;  // byte
inline constexpr uint16_t kCode = 6;
inline constexpr uint16_t kSize = 8;
}  // namespace action_record

// Phrase flags in an action record's required and optional flag bytes.
inline constexpr uint16_t PHRASE_ACTOR = 1;
inline constexpr uint16_t PHRASE_DOBJECT = 2;
inline constexpr uint16_t PHRASE_IOBJECT = 4;
inline constexpr uint16_t kPhraseBits = PHRASE_ACTOR | PHRASE_DOBJECT | PHRASE_IOBJECT;

// Both kinds of list node are 4 bytes: a value word and a next link.
namespace list_node {
inline constexpr uint16_t kValue = 0;  // word number, or a phrase's word list
inline constexpr uint16_t kNext = 2;
inline constexpr uint16_t kSize = 4;
}  // namespace list_node

// Dictionary entry: word number, then the spelling and a zero byte.
namespace dictionary_entry {
inline constexpr uint16_t kWordNumber = 0;
inline constexpr uint16_t kSpelling = 2;
}  // namespace dictionary_entry

// Word types, one byte per word number in the word-type table.
enum WordType : uint8_t {
  WT_UNKNOWN = 0,
  WT_VERB = 1,
  WT_NOUN = 2,
  WT_ADJECTIVE = 3,
  WT_PREPOSITION = 4,
  WT_CONJUNCTION = 5,
  WT_ARTICLE = 6,
};
inline constexpr uint8_t kMaxWordType = WT_ARTICLE;

// Little-endian words, the one byte order of the format.
inline uint16_t get_le16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v & 0xFF);
  p[1] = uint8_t(v >> 8);
}

}  // namespace morlix
