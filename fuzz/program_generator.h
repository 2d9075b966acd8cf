// Programs built from a stream of choices: the program fuzz target decodes
// its input bytes into one, and the source mutator splices generated
// statements and expressions into the inputs of the other targets.
//
// Every production of the language has its place: vocabulary, constants,
// variables, properties, defaults, handlers, actions with every clause,
// objects and class instances with methods, functions with arguments and
// temporaries, every built-in and special form, send and send-super, and
// include files. A clean program uses them all correctly and must compile
// without a single error, with the object, action and variable counts the
// generator predicts. A hostile program adds faults: broken and missing
// tokens, names of the wrong kind, every limit reached and passed (objects,
// action numbers, words, properties, code space, data space, text units,
// nesting depth, counts above 255), odd bytes, include loops and truncation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "checks.h"

namespace morlix::fuzz {

class Choices {
 public:
  virtual ~Choices() = default;
  // A number below n (n >= 1). Once a byte stream has run out every choice is
  // 0, so 0 is always the choice that ends a list or takes the plain path.
  virtual uint32_t below(uint32_t n) = 0;
  // True one time in n, never once the choices have run out.
  bool one_in(uint32_t n) { return n > 1 && below(n) == n - 1; }
};

// Choices read from the input bytes, one byte per choice below 256, two for
// larger ranges.
class ByteChoices final : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t below(uint32_t n) override {
    if (n <= 1) return 0;
    uint32_t value = next();
    if (n > 256) value = value << 8 | next();
    return value % n;
  }

 private:
  uint32_t next() { return position_ < size_ ? data_[position_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

class RandomChoices final : public Choices {
 public:
  explicit RandomChoices(uint32_t seed) : random_(seed) {}
  uint32_t below(uint32_t n) override { return n <= 1 ? 0 : static_cast<uint32_t>(random_() % n); }

 private:
  std::minstd_rand random_;
};

struct GeneratedProgram {
  std::map<std::string, std::string> files;  // game.mlx and its include files
  Expectations expect;
};

GeneratedProgram generate_program(Choices& choices);

// Pieces for the mutator, faults included.
std::string generate_statement(Choices& choices);
std::string generate_expression(Choices& choices);

}  // namespace morlix::fuzz
