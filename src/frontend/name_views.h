// A map from names to values, like the compiler's NameTable but holding
// views, not copies, of its names: for the collector's names, which outlive
// any analysis of them. A large game has thousands of uses to look up, and a
// copy of each name into a table cost more than the look-ups.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "symbols/name_hash.h"

namespace morlix::frontend {

template <typename Value>
class NameViews {
 public:
  struct Entry {
    std::string_view name;
    Value value;
  };

  // Room for about `expected` names at once: growing hashes every name again.
  explicit NameViews(size_t expected = 0)
      : slots_(std::bit_ceil(std::max<size_t>(256, expected + expected / 3 + 1))) {
    entries_.reserve(expected);
  }

  const Value* find(std::string_view name) const {
    const Slot& slot = slots_[probe(name, name_hash(name))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].value;
  }
  // The entry of `name`, made with `value` when there was none (then true).
  // (Valid until the next insert.)
  std::pair<Entry*, bool> insert(std::string_view name, const Value& value) {
    const uint64_t hash = name_hash(name);
    size_t i = probe(name, hash);
    if (slots_[i].entry != 0) return {&entries_[slots_[i].entry - 1], false};
    // At most three quarters full, so that every probe ends soon.
    if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
      grow();
      i = probe(name, hash);
    }
    entries_.push_back(Entry{name, value});
    slots_[i] = Slot{static_cast<uint32_t>(entries_.size()), check_of(hash)};
    return {&entries_.back(), true};
  }

 private:
  struct Slot {
    uint32_t entry = 0;  // the entry's index plus 1; 0 in a free slot
    uint32_t check = 0;  // the high half of the entry's hash
  };
  static uint32_t check_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

  size_t probe(std::string_view name, uint64_t hash) const {
    const size_t mask = slots_.size() - 1;
    const uint32_t check = check_of(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return i;
      if (slot.check == check && same_name(entries_[slot.entry - 1].name, name)) return i;
    }
  }
  void grow() {
    std::vector<Slot> slots(2 * slots_.size());
    const size_t mask = slots.size() - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      const uint64_t hash = name_hash(entries_[e].name);
      size_t i = hash & mask;
      while (slots[i].entry != 0)
        i = (i + 1) & mask;
      slots[i] = Slot{static_cast<uint32_t>(e + 1), check_of(hash)};
    }
    slots_ = std::move(slots);
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

}  // namespace morlix::frontend
