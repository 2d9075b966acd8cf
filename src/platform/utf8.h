#pragma once

#include <cstddef>
#include <string_view>

namespace morlix {

// The length of the well-formed UTF-8 sequence at bytes[at], or 0 when there
// is none there: a byte no sequence begins with, a missing continuation
// byte, an overlong form, a surrogate or a code point past U+10FFFF. On 0,
// `bad` (when given) is how many bytes one U+FFFD stands for: the longest
// start of a well-formed sequence there, at least one byte.
inline size_t utf8_sequence_length(std::string_view bytes, size_t at, size_t* bad = nullptr) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    if (bad) *bad = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    const bool fits = at + i < bytes.size() &&
                      (i == 1 ? byte(i) >= low && byte(i) <= high : (byte(i) & 0xC0) == 0x80);
    if (!fits) {
      if (bad) *bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace morlix
