// Where getp, setp and send find an object's property and method pairs: the
// walk up the class chain, and a cache of its results for the machine.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/game.h"

namespace morlix::runtime {

class PropertyLookup {
 public:
  enum class Kind : uint8_t { kGet, kSet, kMethod, kSuper };

  explicit PropertyLookup(const Game& game) : game_(game), entries_(kEntries) {}

  // The save-area index of a property pair's value word, or -1 when the
  // object and its class chain have none. Above the object itself, only
  // pairs with the class bit count when `from_class` (where setp stores).
  long find_property(const std::vector<uint8_t>& state, int object, int property,
                     bool from_class) const;
  // The save-area index of the value word of the method pair that answers
  // a message, searched from the object (or from its class when `above`).
  long find_method(const std::vector<uint8_t>& state, int object, int message, bool above) const;
  // One of the two by kind, through the cache. Which pair a lookup finds
  // depends only on the property words and the class fields, which no code
  // changes and a restored game keeps: a result once found holds for the
  // whole session.
  long lookup(const std::vector<uint8_t>& state, Kind kind, int object, int property) {
    uint64_t key = (uint64_t(kind) << 32) | (uint32_t(uint16_t(object)) << 16) | uint16_t(property);
    Entry& e = entries_[(uint32_t(uint16_t(object)) * 40503u ^
                         uint32_t(uint16_t(property)) * 2654435761u ^ uint32_t(kind)) %
                        kEntries];
    if (e.key != key) e = {key, find(state, kind, object, property)};
    return e.at;
  }

 private:
  long find(const std::vector<uint8_t>& state, Kind kind, int object, int property) const;

  struct Entry {
    uint64_t key = ~uint64_t(0);  // no lookup has this key
    long at = -1;
  };
  static constexpr uint32_t kEntries = 1024;

  const Game& game_;
  std::vector<Entry> entries_;
};

}  // namespace morlix::runtime
