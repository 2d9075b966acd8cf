// A map from names to values for the compiler's name space: open addressing
// over a power-of-two table of slots, each holding its entry's number and
// half of its hash, so that a probe seldom compares a name; the entries in a
// deque, so that a name and its value stay where they are as the table
// grows. Nothing is ever removed. (std::unordered_map cost a node allocation
// per name and a pointer chase and a division per lookup, and it was a fifth
// of the compiler's instructions outside the tokenizer.)
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "symbols/name_hash.h"

namespace morlix {

template <typename Value>
class NameTable {
 public:
  struct Entry {
    std::string name;
    Value value;
    uint64_t hash;
  };

  const Value* find(std::string_view name) const {
    const Slot& slot = slots_[probe(name, name_hash(name))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].value;
  }
  // The entry of `name`, made with `value` when there was none (then true).
  std::pair<Entry*, bool> insert(std::string_view name, const Value& value) {
    const uint64_t hash = name_hash(name);
    size_t i = probe(name, hash);
    if (slots_[i].entry != 0) return {&entries_[slots_[i].entry - 1], false};
    // At most three quarters full, so that every probe ends soon.
    if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
      grow();
      i = probe(name, hash);
    }
    entries_.push_back(Entry{std::string(name), value, hash});
    slots_[i] = Slot{static_cast<uint32_t>(entries_.size()), check_of(hash)};
    return {&entries_.back(), true};
  }
  size_t size() const { return entries_.size(); }

 private:
  struct Slot {
    uint32_t entry = 0;  // the entry's index plus 1; 0 in a free slot
    uint32_t check = 0;  // the high half of the entry's hash
  };
  static constexpr size_t kInitialSlots = 1024;
  static uint32_t check_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

  // The slot that holds `name`, or the free slot where it would go.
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
      size_t i = entries_[e].hash & mask;
      while (slots[i].entry != 0)
        i = (i + 1) & mask;
      slots[i] = Slot{static_cast<uint32_t>(e + 1), check_of(entries_[e].hash)};
    }
    slots_ = std::move(slots);
  }

  std::deque<Entry> entries_;
  std::vector<Slot> slots_ = std::vector<Slot>(kInitialSlots);
};

}  // namespace morlix
