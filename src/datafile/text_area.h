// The text area: every string literal of the source, in the order read, each
// in whole 4-byte units and text-scrambled. Strings are written the moment
// the tokenizer reads them; a string stands everywhere for its unit offset.
#pragma once

#include <cstdint>

#include "datafile/output_stream.h"

namespace morlix {

// The largest unit offset a 16-bit string value can name.
inline constexpr uint32_t kMaxTextUnits = 65535;

class TextArea {
 public:
  explicit TextArea(OutputStream& output) : output_(output) {}

  // Units written so far. The count does not wrap, so the closing pad and the
  // statistics stay true even past kMaxTextUnits; a string's value is the low
  // 16 bits of the count at its start.
  uint64_t text_offset() const { return text_offset_; }
  void add_units(uint64_t units) { text_offset_ += units; }

  // Pads with raw zero units until the area ends on a block boundary.
  void close_text_area() {
    while (text_offset_ % kUnitsPerBlock != 0) {
      for (uint32_t i = 0; i < kTextUnit; ++i)
        output_.write_raw_byte(0);
      ++text_offset_;
    }
  }

 private:
  OutputStream& output_;
  uint64_t text_offset_ = 0;
};

}  // namespace morlix
