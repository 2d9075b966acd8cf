// What the tests share: whole compilations in memory, and the data file they
// produce as the reader sees it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datafile/format.h"
#include "datafile/reader.h"
#include "driver/compilation.h"

namespace morlix::test {

// A data file as the reader sees it (datafile/reader.h), with the few raw
// views the tests of exact bytes need.
class DataFile {
 public:
  explicit DataFile(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)), read_(read_data_file(bytes_)) {}

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The reader's model, and what it could not read (empty for every file a
  // compilation writes).
  const morlix::DataFile& model() const { return read_.file; }
  const std::vector<std::string>& read_errors() const { return read_.errors; }

  // A header field by its header:: offset, descrambled.
  uint16_t field(uint32_t position) const {
    return static_cast<uint16_t>(data_unscramble(bytes_.at(position)) |
                                 data_unscramble(bytes_.at(position + 1)) << 8);
  }
  std::string adventure_name() const { return model().header.adventure_name; }

  // The code space and the data space, offset 0 included; the dictionary
  // entries are at the data space's end.
  const std::vector<uint8_t>& code() const { return model().code; }
  const std::vector<uint8_t>& data() const { return model().data; }
  uint16_t data_word(size_t offset) const {
    return static_cast<uint16_t>(data().at(offset) | data().at(offset + 1) << 8);
  }
  uint8_t data_byte(size_t offset) const { return data().at(offset); }

  // Objects and actions by number, from 1.
  const Object& object(int number) const { return model().objects.at(number - 1); }
  const Action& action(int number) const { return model().actions.at(number - 1); }
  size_t object_count() const { return model().objects.size(); }
  uint16_t object_record(int number) const { return object(number).record; }
  size_t action_count() const { return model().actions.size(); }
  uint16_t action_record(int number) const { return action(number).record; }
  uint16_t action_code(int number) const { return action(number).code; }
  uint8_t word_type(int number) const { return model().word_types.at(number - 1); }

  // The spellings of the word table, in its order, and their word numbers.
  std::vector<std::pair<std::string, uint16_t>> words() const;
  // The word numbers of the word list that starts at a data-space node.
  std::vector<uint16_t> word_list(uint16_t node) const;
  // A word number's first spelling in the word table, "?" for none.
  std::string spelling(uint16_t number) const;
  std::vector<std::string> spellings(const std::vector<uint16_t>& words) const;
  std::vector<std::string> spellings(uint16_t list) const { return spellings(word_list(list)); }
  // The text of the string at a unit offset, up to its first zero byte.
  std::string string_at(uint16_t unit) const;

 private:
  std::vector<uint8_t> bytes_;
  ReadResult read_;
};

struct Compiled {
  std::string console;
  int status = 0;
  std::map<std::string, std::vector<uint8_t>> outputs;
  bool has_file() const { return outputs.count("game.dat") != 0; }
  DataFile file() const { return DataFile(outputs.at("game.dat")); }
  // The console output between the banner and the statistics.
  std::string messages() const;
  // The code bytes from offset 1 on.
  std::vector<uint8_t> code() const;
  // The code space as disassembly text, from offset 1 on: the instructions
  // separated by "; ", each with its operand, and "N: " before one that a
  // jump lands on. (while t) is "PUSH; 2: LOAD_T; JUMP_IF_FALSE 9; JUMP 2;
  // 9: RETURN".
  std::string code_text() const;
};

// Compiles `source` as game.mlx (with optional include files) into game.dat.
Compiled compile(const std::string& source,
                 const std::map<std::string, std::string>& includes = {});

// The line of statistics with this label, e.g. "errors", as a number.
long statistic(const std::string& console, const std::string& label);

// Formats a located diagnostic as the compiler prints it.
std::string located(const std::string& message, int line, const std::string& echoed,
                    size_t caret_column);

}  // namespace morlix::test
