// The machine's random numbers for rand and randomize: xorshift64*, small,
// fast, and its whole state a word that a saved game and undo keep.
#pragma once

#include <cstdint>

namespace morlix::runtime {

class Random {
 public:
  uint64_t state() const { return state_; }
  // Zero would stay zero for ever: it starts the sequence at 1.
  void set_state(uint64_t s) { state_ = s ? s : 1; }
  // A fresh state from the system's entropy and the clock, for randomize.
  void reseed();
  uint32_t next() {
    uint64_t x = state_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state_ = x;
    return uint32_t((x * 2685821657736338717ull) >> 32);
  }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

}  // namespace morlix::runtime
