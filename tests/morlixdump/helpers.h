// What the reader and morlixdump tests share: data files compiled in memory,
// read back through the reader, and edited in place to corrupt them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/format.h"
#include "datafile/reader.h"

namespace morlix::dumptest {

// Compiles `source` as game.mlx and gives the bytes of game.dat.
std::vector<uint8_t> compile_source(const std::string& source);

// The standalone tour game, tests/fixtures/tour.mlx, compiled.
std::vector<uint8_t> compile_example();

// Reads a file that must read without errors.
DataFile read_clean(const std::vector<uint8_t>& bytes);

// The image of a data file built by hand, for shapes no source produces.
struct Image {
  std::vector<uint16_t> words;  // word table: data offsets of dictionary entries
  std::vector<uint8_t> word_types;
  std::vector<uint16_t> objects;  // object table: record offsets
  std::vector<uint16_t> actions;  // action table: record offsets
  uint16_t variables = 6;
  std::vector<uint8_t> data = {0};  // the data space, offset 0 included
  std::vector<uint8_t> code = {0};  // the code space, offset 0 included
};
// A whole file around the image: header, no text, tables in place.
std::vector<uint8_t> assemble(const Image& image);

// Edits a data file through its header: values are given plain and stored
// in their scrambled form at the position their region has in the file.
class Patch {
 public:
  explicit Patch(std::vector<uint8_t>& bytes);

  uint16_t header_word(uint32_t position) const;
  void set_header_word(uint32_t position, uint16_t value);
  void set_image_word(uint32_t image_offset, uint16_t value);
  uint16_t data_word(uint32_t data_offset) const;
  void set_data_word(uint32_t data_offset, uint16_t value);
  void set_code_byte(uint32_t code_offset, uint8_t value);
  size_t code_size() const;

 private:
  size_t image_position(uint32_t image_offset) const;
  uint16_t word_at(size_t position) const;
  void set_word_at(size_t position, uint16_t value);

  std::vector<uint8_t>& bytes_;
};

}  // namespace morlix::dumptest
