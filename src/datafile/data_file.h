// The model of a finished data file: the header, the tables, the records
// behind them, the strings of the text area and the code space, as plain
// values. read_data_file (reader.h) fills it; morlixdump shows it, the
// checker and the disassembler work over it, and tests state with it what a
// compilation produced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/format.h"
#include "platform/string_format.h"

namespace morlix {

// The 62-byte header, field by field, descrambled.
struct Header {
  uint16_t image_size = 0;
  std::string magic;  // 6 bytes
  uint16_t format_version = 0;
  std::string adventure_name;  // up to 18 bytes, the zero fill removed
  int16_t adventure_version = 0;
  uint16_t word_table_offset = 0;
  uint16_t word_type_table_offset = 0;
  uint16_t object_table_offset = 0;
  uint16_t action_table_offset = 0;
  uint16_t variable_table_offset = 0;
  uint16_t data_space_offset = 0;
  uint16_t code_space_offset = 0;
  uint16_t image_block = 0;
  uint16_t text_block = 0;
  uint16_t init_code = 0;
  uint16_t update_code = 0;
  uint16_t before_code = 0;
  uint16_t after_code = 0;
  uint16_t error_code = 0;
  uint16_t save_area_offset = 0;
  uint16_t save_area_size = 0;
};

// One entry of the word table, in the table's (key) order.
struct DictionaryEntry {
  uint16_t entry = 0;  // data-space offset of the dictionary entry
  uint16_t word = 0;   // its word number; synonyms share one
  std::string spelling;
};

// One property pair of an object record. A pair with the class bit is a class
// property or a method; the file does not say which, so a method is inferred:
// its value names a routine record (no verbs, no prepositions, no flags) built
// while the object's statement was compiled, that is between the previous
// object record and this one in the data space.
struct Property {
  uint16_t number = 0;  // bits 0..14 of the property word
  bool class_bit = false;
  int16_t value = 0;
  uint16_t method_action = 0;  // the routine's action number for a method, else 0
  bool is_method() const { return method_action != 0; }
};

struct Object {
  uint16_t number = 0;
  uint16_t record = 0;  // data-space offset, 0 for an object never defined
  uint16_t class_number = 0;
  std::vector<uint16_t> nouns;       // word numbers, in list order
  std::vector<uint16_t> adjectives;  // word numbers, in list order
  std::vector<Property> properties;  // in record order
  bool defined() const { return record != 0; }
};

enum class ActionKind : uint8_t {
  kNone,      // the action table holds 0 for this number
  kAction,    // a record with verbs, prepositions or flags
  kFunction,  // a routine record that no object's method pair names
  kMethod,    // a routine record named by an object's method pair
};

// How a command part stands in an action record: the required bit wins, then
// the optional bit; with neither the part is forbidden.
enum class PhraseMode : uint8_t { kForbidden, kOptional, kRequired, kRequiredAndOptional };

struct Action {
  uint16_t number = 0;
  uint16_t record = 0;  // data-space offset, 0 when the number has no record
  ActionKind kind = ActionKind::kNone;
  std::vector<std::vector<uint16_t>> verb_phrases;  // in list order; each the verb first
  std::vector<uint16_t> prepositions;               // in list order
  uint8_t required_flags = 0;
  uint8_t optional_flags = 0;
  uint16_t code = 0;
  uint16_t method_object = 0;  // for a method: the object and property naming it
  uint16_t method_property = 0;
  PhraseMode mode(uint16_t phrase_bit) const;
};

// A string of the text area: its unit offset (the value code uses for it) and
// its bytes, the terminating zeros removed.
struct TextString {
  uint32_t unit = 0;  // past 65535 only in a file whose source had too much text
  std::string text;
};

struct DataFile {
  size_t file_size = 0;
  Header header;
  std::vector<DictionaryEntry> dictionary;  // the word table, in its order
  std::vector<uint8_t> word_types;          // index w - 1 for word number w
  std::vector<Object> objects;              // index n - 1 for object n
  std::vector<Action> actions;              // index n - 1 for action n
  std::vector<int16_t> variables;           // initial values, index n - 1
  std::vector<TextString> strings;          // empty when read for loading (reader.h)
  uint32_t text_units = 0;                  // the whole text area, pad included
  uint32_t pad_units = 0;                   // the raw zero units that close it
  std::vector<uint8_t> data;                // the data space, offset 0 included
  std::vector<uint8_t> code;                // the code space, offset 0 included
  // In word table order; empty when read for loading.
  std::map<uint16_t, std::vector<std::string>> spellings_by_word;

  uint16_t word_count() const { return static_cast<uint16_t>(word_types.size()); }
  const Object* object(uint16_t number) const;
  const Action* action(uint16_t number) const;
  // The handler slots in header order (init, update, before, after, error).
  std::array<uint16_t, kHandlerCount> handlers() const;
  // A word's spellings in word table order.
  std::vector<std::string> spellings(uint16_t word) const;
  // A word as text: its spellings joined by "/", "(no word)" for 0, "#n"
  // for a number without a spelling.
  std::string word_name(uint16_t word) const;
  // A list of words as text, "lantern, lamp".
  std::string word_names(const std::vector<uint16_t>& words) const;
  // A verb phrase as text: "take", or "(pick up)" for several words.
  std::string phrase_name(const std::vector<uint16_t>& phrase) const;
};

std::string_view word_type_name(uint8_t type);  // "unknown", "verb", ...; "invalid" past the last
std::string_view phrase_mode_name(PhraseMode mode);
std::string_view action_kind_name(ActionKind kind);
// "$actor" ... "$ocount" for variables 1..6, else empty.
std::string_view predefined_variable_name(uint16_t number);

}  // namespace morlix
