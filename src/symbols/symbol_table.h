// The one name space for objects, actions (and functions), global variables,
// constants and properties. Each name is bound once, to a kind and a 16-bit
// value, and never re-bound. The lookup-or-create operations number a name on
// first use, so that a name may be used before it is declared.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/format.h"
#include "source/diagnostics.h"
#include "symbols/huge_page_allocator.h"

namespace morlix {

enum SymbolKind : uint16_t {
  SYM_OBJECT = 1,
  SYM_ACTION = 2,
  SYM_VARIABLE = 3,
  SYM_CONSTANT = 4,
  SYM_PROPERTY = 5,
};

struct Symbol {
  SymbolKind kind;
  int16_t value;
};

// The result of a lookup-or-create: the number in hand, and whether it is the
// name's own number of the wanted kind (false after "Not an object" and the
// like, or at a limit), which decides whether a definition may be filed.
struct Numbered {
  int16_t value;
  bool own;
};

class SymbolTable {
 public:
  explicit SymbolTable(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  const Symbol* find_symbol(std::string_view name) const {
    return find_hashed(name, hash_of(name));
  }
  // The caller has looked the name up first: a name occurs once.
  void add_symbol(std::string_view name, SymbolKind kind, int16_t value) {
    add_hashed(name, hash_of(name), kind, value);
  }

  Numbered find_or_add_object(std::string_view name);
  Numbered find_or_add_action(std::string_view name);
  Numbered find_or_add_variable(std::string_view name);
  Numbered find_or_add_property(std::string_view name);
  // "Already defined" when the name is a symbol of any kind.
  void define_constant(std::string_view name, int16_t value);
  // The object number of a SYM_OBJECT name, else 0; reports nothing.
  int find_object(std::string_view name) const;

  // Methods take the next action number themselves, without a symbol: false
  // (after "too many actions") when the numbers are used up.
  bool take_action_number();

  int object_count() const { return object_count_; }
  int action_count() const { return action_count_; }
  int variable_count() const { return variable_count_; }
  int property_count() const { return property_count_; }

  uint16_t object_table(int number) const { return object_table_[number]; }
  void set_object_record(int number, uint16_t record) { object_table_[number] = record; }
  uint16_t action_table(int number) const { return action_table_[number]; }
  void set_action_record(int number, uint16_t record) { action_table_[number] = record; }

  // The name of object `number`, for the note on undefined objects.
  const std::string* object_name(int number) const {
    return object_names_[number] ? object_names_[number] : nullptr;
  }

 private:
  struct Entry {
    std::string name;
    Symbol symbol;
  };
  static uint32_t hash_of(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
  }
  // find_symbol and add_symbol with the name's hash in hand: a lookup that
  // goes on to add the name hashes it once.
  const Symbol* find_hashed(std::string_view name, uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return nullptr;
      if (static_cast<uint32_t>(slot >> 32) == hash) {
        const Entry& entry = entries_[static_cast<uint32_t>(slot) - 1];
        if (entry.name == name) return &entry.symbol;
      }
    }
  }
  void add_hashed(std::string_view name, uint32_t hash, SymbolKind kind, int16_t value);
  // Files entry number `number` (from 1) under its name's hash.
  void place(uint32_t hash, uint32_t number);
  Numbered find_or_add_numbered(std::string_view name, SymbolKind kind, int& count, int limit,
                                std::string_view limit_message);
  Numbered find_or_add_unlimited(std::string_view name, SymbolKind kind, int& count);
  void report_wrong_kind(SymbolKind kind);

  Diagnostics& diagnostics_;
  // The entries in the order they were added, in chunks that never move (so
  // that a name's address stays put) and double in size; the large ones come
  // from huge pages, so that a million names fault in a few dozen pages, not
  // ten thousand.
  class Entries {
   public:
    Entries() = default;
    Entries(const Entries&) = delete;
    Entries& operator=(const Entries&) = delete;
    ~Entries() {
      for (size_t i = 0; i < size_; ++i)
        (*this)[i].~Entry();
      for (size_t k = 0; k < chunks_.size(); ++k)
        allocator_.deallocate(chunks_[k], kFirstChunk << k);
    }

    size_t size() const { return size_; }
    Entry& operator[](size_t i) {
      const Place at = locate(i);
      return chunks_[at.chunk][at.index];
    }
    const Entry& operator[](size_t i) const {
      const Place at = locate(i);
      return chunks_[at.chunk][at.index];
    }
    Entry& push_back(Entry entry) {
      const Place at = locate(size_);
      if (at.chunk == chunks_.size())
        chunks_.push_back(allocator_.allocate(kFirstChunk << at.chunk));
      Entry* added = new (chunks_[at.chunk] + at.index) Entry(std::move(entry));
      ++size_;
      return *added;
    }

   private:
    static constexpr int kFirstChunkBits = 8;
    static constexpr size_t kFirstChunk = size_t{1} << kFirstChunkBits;
    struct Place {
      size_t chunk;
      size_t index;
    };
    // Chunk k holds kFirstChunk << k entries, from entry kFirstChunk * (2^k - 1) on.
    static Place locate(size_t i) {
      const size_t j = i + kFirstChunk;
      const size_t k = static_cast<size_t>(std::bit_width(j)) - 1 - kFirstChunkBits;
      return {k, j - (kFirstChunk << k)};
    }

    HugePageAllocator<Entry> allocator_;
    std::vector<Entry*> chunks_;
    size_t size_ = 0;
  };
  Entries entries_;
  // The index beside them: open addressing over a power-of-two table with
  // linear probing, at most three quarters full. A slot holds the name's
  // 32-bit hash over its entry's number (from 1), or 0 when empty, so that a
  // probe compares names only when the hashes agree, and growing re-places
  // the slots from the stored hashes without touching the names. One
  // lookup costs one cache miss or two however many names there are; a
  // large table lies in huge pages, so that the miss is not also a miss of
  // the address translation buffer.
  using Slots = std::vector<uint64_t, HugePageAllocator<uint64_t>>;
  Slots slots_;
  int object_count_ = 0;
  int action_count_ = 0;
  // Wide, so that a count past what the data file can hold is seen at the
  // end instead of wrapping round.
  int variable_count_ = 0;
  int property_count_ = 0;
  std::array<uint16_t, kMaxObjects + 1> object_table_{};
  std::array<uint16_t, kMaxActions + 1> action_table_{};
  std::array<const std::string*, kMaxObjects + 1> object_names_{};
};

}  // namespace morlix
