// The pieces of the sixteen-bytes-a-step scans of the source reader and the
// tokenizer, where the machine has SSE2 (every x86-64 does). Each scan also
// has a byte-a-step loop, for other machines and for the tail.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace morlix::byte_scan {

inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// All ones in each byte that equals c.
inline __m128i equal(__m128i x, char c) {
  return _mm_cmpeq_epi8(x, _mm_set1_epi8(c));
}

// All ones in each byte that is a control character 9..13.
inline __m128i control_whitespace(__m128i x) {
  const __m128i control = _mm_sub_epi8(x, _mm_set1_epi8(9));  // 9..13 become 0..4
  return _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control);
}

// All ones in each byte that is whitespace: the blank or 9..13.
inline __m128i whitespace(__m128i x) {
  return _mm_or_si128(equal(x, ' '), control_whitespace(x));
}

// One bit a byte, the first byte's lowest.
inline unsigned mask(__m128i lanes) {
  return static_cast<unsigned>(_mm_movemask_epi8(lanes));
}

// The bits of the bytes that are not set in `lanes`.
inline unsigned inverse_mask(__m128i lanes) {
  return ~mask(lanes) & 0xFFFFu;
}

}  // namespace morlix::byte_scan

#endif
