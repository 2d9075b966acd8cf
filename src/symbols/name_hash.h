// The hash of a name for the compiler's tables: inline and a word at a time,
// since every identifier of a program is hashed at least once and names are
// short. (The tables are never walked in hash order, so the function is free
// to change.)
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morlix {

inline size_t name_hash(std::string_view name) {
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < n; ++i)
    tail |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  return static_cast<size_t>(h ^ (h >> 29));
}

// Two names the same, compared inline: std::string's == calls memcmp,
// which costs more than comparing a short name a word at a time.
inline bool same_name(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  for (; n >= 8; n -= 8, p += 8, q += 8) {
    uint64_t x, y;
    std::memcpy(&x, p, 8);
    std::memcpy(&y, q, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n, ++p, ++q)
    if (*p != *q) return false;
  return true;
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
