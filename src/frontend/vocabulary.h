// What the frontend needs of the data file it has just compiled: the word
// table with each word's type, and of each object its class and whether it
// has nouns. Read straight from the file's bytes, only the tables and
// records concerned: reading the whole file back (reader.h) cost more than
// the analysis that asks. Like that reader it trusts nothing in the bytes:
// what does not fit is left out, as read_data_file leaves it out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morlix::frontend {

struct Vocabulary {
  struct Entry {
    uint16_t word = 0;  // its word number; synonyms share one
    std::string spelling;
  };
  struct Object {
    uint16_t class_number = 0;
    bool has_nouns = false;
  };
  std::vector<Entry> dictionary;    // the word table, in its order
  std::vector<uint8_t> word_types;  // index w - 1 for word number w
  std::vector<Object> objects;      // index n - 1 for object n

  // A word's type (WordType), 0 (unknown) for a number past the table.
  uint8_t type_of(uint16_t word) const {
    return word >= 1 && word <= word_types.size() ? word_types[word - 1] : 0;
  }
  const Object* object(uint16_t number) const {
    return number >= 1 && number <= objects.size() ? &objects[number - 1] : nullptr;
  }
};

// None where read_data_file finds the file unusable (no header, the image
// out of place).
std::optional<Vocabulary> read_vocabulary(std::span<const uint8_t> bytes);

}  // namespace morlix::frontend
