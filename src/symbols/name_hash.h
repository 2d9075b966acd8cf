// The hash of a name for the compiler's tables, and the comparison of two
// names: inline and a word at a time, since every identifier of a program is
// looked up at least once and names are short. (The tables are never walked
// in hash order, so the function is free to change.)
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morlix {

namespace name_bytes {

inline uint64_t load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
inline uint64_t load32(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}
// Every byte of the last n < 8 of a name, in one number: two overlapping
// loads from 4 bytes up, the first, middle and last byte below.
inline uint64_t short_tail(const char* p, size_t n) {
  if (n >= 4) return load32(p) | (load32(p + n - 4) << 32);
  if (n == 0) return 0;
  return static_cast<uint8_t>(p[0]) | (static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8) |
         (static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16);
}

}  // namespace name_bytes

inline size_t name_hash(std::string_view name) {
  using namespace name_bytes;
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; n -= 8, p += 8)
    h = (h ^ load64(p)) * 0xBF58476D1CE4E5B9ull;
  h ^= short_tail(p, n);
  // Every bit of the input into the low bits, which pick the slot.
  h = (h ^ (h >> 32)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 29)) * 0x94D049BB133111EBull;
  return static_cast<size_t>(h ^ (h >> 32));
}

// Two names the same: std::string's == calls memcmp, which costs more than
// comparing a short name a word at a time.
inline bool same_name(std::string_view a, std::string_view b) {
  using namespace name_bytes;
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  for (; n >= 8; n -= 8, p += 8, q += 8)
    if (load64(p) != load64(q)) return false;
  return short_tail(p, n) == short_tail(q, n);
}

// For the standard unordered containers, looked up by view.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return name_hash(s); }
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return same_name(a, b); }
};

}  // namespace morlix
