// What the tests share: whole compilations in memory, and a plain view of the
// data file they produce (descrambled header, tables, data and code spaces).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "datafile/format.h"
#include "driver/compilation.h"

namespace morlix::test {

// A data file taken apart by its header.
class DataFile {
 public:
  explicit DataFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    for (size_t i = 0; i < header::kSize && i < bytes_.size(); ++i)
      header_.push_back(data_unscramble(bytes_[i]));
    size_t start = static_cast<size_t>(field(header::kImageBlock)) * kBlockSize;
    for (size_t i = start; i < bytes_.size(); ++i)
      image_.push_back(data_unscramble(bytes_[i]));
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint16_t field(uint32_t position) const { return get_le16(&header_.at(position)); }
  std::string adventure_name() const {
    std::string name(header_.begin() + header::kAdventureName,
                     header_.begin() + header::kAdventureName + kAdventureNameLength);
    return name.substr(0, name.find('\0'));
  }
  const std::vector<uint8_t>& image() const { return image_; }
  uint16_t image_word(size_t offset) const { return get_le16(&image_.at(offset)); }

  // The code space, offset 0 included.
  std::vector<uint8_t> code() const {
    return {image_.begin() + field(header::kCodeSpaceOffset), image_.end()};
  }
  // The data space, offset 0 included, dictionary entries at its end.
  std::vector<uint8_t> data() const {
    return {image_.begin() + field(header::kDataSpaceOffset),
            image_.begin() + field(header::kCodeSpaceOffset)};
  }
  uint16_t data_word(size_t offset) const { return get_le16(&data().at(offset)); }
  uint8_t data_byte(size_t offset) const { return data().at(offset); }

  uint16_t object_count() const { return image_word(field(header::kObjectTableOffset)); }
  uint16_t object_record(int number) const {
    return image_word(field(header::kObjectTableOffset) + 2u * number);
  }
  uint16_t action_count() const { return image_word(field(header::kActionTableOffset)); }
  uint16_t action_record(int number) const {
    return image_word(field(header::kActionTableOffset) + 2u * number);
  }
  uint16_t action_code(int number) const { return data_word(action_record(number) + 6u); }
  uint8_t word_type(int number) const {
    return image_.at(field(header::kWordTypeTableOffset) + number - 1u);
  }
  // The spellings of the word table, in its order, and their word numbers.
  std::vector<std::pair<std::string, uint16_t>> words() const;
  // The word numbers of a word list, in list order.
  std::vector<uint16_t> word_list(uint16_t node) const;
  // A word number's first spelling in the word table.
  std::string spelling(uint16_t number) const;
  std::vector<std::string> spellings(uint16_t list) const;
  // The bytes of the text area, unscrambled, from the unit offset to the
  // string's terminating zero.
  std::string string_at(uint16_t unit) const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> header_;
  std::vector<uint8_t> image_;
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
