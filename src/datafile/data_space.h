// The data space: the compile-time image of the data area the interpreter
// loads. Records refer to each other by offset; space is handed out in one
// direction from offset 1, so that 0 can mean "none" in every field.
#pragma once

#include <array>
#include <cstdint>

#include "datafile/format.h"
#include "platform/console.h"
#include "platform/fatal_error.h"

namespace morlix {

class DataSpace {
 public:
  explicit DataSpace(Console& console) : console_(console) {}

  // The offset of a fresh block of `size` zero bytes; fatal "out of data
  // space" when it would pass the end. A block may end exactly at the end.
  uint16_t allocate_data(int size) {
    data_size_ += size;
    if (data_size_ > kDataSpaceSize) fatal_error(console_, "out of data space");
    return static_cast<uint16_t>(data_size_ - size);
  }

  // Callers pass offsets inside blocks they allocated.
  uint16_t get_data_word(uint16_t offset) const { return get_le16(&bytes_[offset]); }
  void put_data_word(uint16_t offset, uint16_t value) { put_le16(&bytes_[offset], value); }
  uint8_t get_data_byte(uint16_t offset) const { return bytes_[offset]; }
  void put_data_byte(uint16_t offset, int value) { bytes_[offset] = static_cast<uint8_t>(value); }

  int data_size() const { return data_size_; }
  // Whether "out of data space" ended the run.
  bool exhausted() const { return data_size_ > kDataSpaceSize; }
  const uint8_t* bytes() const { return bytes_.data(); }

 private:
  Console& console_;
  std::array<uint8_t, kDataSpaceSize> bytes_{};
  int data_size_ = 1;  // offset 0 is never handed out
};

}  // namespace morlix
