// What a hostile data file can share and a compiled one never does: word-table
// entries naming one dictionary entry, a word of thousands of spellings, list
// nodes reached from several lists, objects sharing one record. Shown again at
// every reference, such sharing made a 64 KB file print gigabytes. Each thing
// is shown in full once, and later references name where it was shown, so the
// output stays proportional to the file. A compiled file meets none of this
// (its words have a handful of spellings), and its dump is unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/reader.h"

namespace morlix::dump {

// A word reference shows at most this many of its word's spellings.
inline constexpr size_t kNamedSpellings = 16;

class Sharing {
 public:
  explicit Sharing(const DataFile& file);

  // The word's distinct spellings, in word-table order.
  const std::vector<std::string>& spellings(uint16_t word) const;
  // A word as text: its spellings joined by "/", at most kNamedSpellings of
  // them, then "/... (N spellings)"; "(no word)" for 0, "#n" for a number
  // without a spelling.
  std::string word_name(uint16_t word) const;
  // The index of an earlier word-table entry naming the same dictionary
  // entry, or -1.
  int earlier_entry(size_t index) const { return earlier_entry_[index]; }

  // Where a list runs into nodes an earlier list has shown: that list's name
  // and the index of the node in it.
  struct Join {
    std::string list;
    size_t at = 0;
  };
  // A list of `length` values whose first node is `head`, shown under `name`
  // (say "object 3 nouns"): how many of its values lead up to its first node
  // shown before, and the list that node belongs to. The list's own nodes
  // are claimed for it.
  struct Claim {
    size_t own = 0;
    std::optional<Join> join;
  };
  Claim claim_list(std::string name, uint16_t head, size_t length);
  // The first object shown with this record, or 0 when it is the first; the
  // record is then claimed for `object`.
  uint16_t claim_record(uint16_t record, uint16_t object);
  // The property pairs of a record, cut into runs that were shown before
  // (as pairs of other records that overlap this one) and runs that were
  // not; all of them count as shown after. Runs shown before are named by
  // their data offsets: once shown, pairs are known by where they lie, so
  // a run that spans the pairs of several records is one reference.
  struct PairRun {
    size_t first = 0;  // index of the run's first pair in this record
    size_t count = 0;
    bool shown = false;
  };
  std::vector<PairRun> claim_pairs(uint16_t record, size_t count);

 private:
  struct Owner {
    uint32_t list;  // index into names_
    uint32_t index;
  };
  static constexpr uint32_t kUnowned = UINT32_MAX;

  const DataFile& file_;
  std::vector<std::vector<std::string>> spellings_;  // index: word number
  std::vector<int> earlier_entry_;
  std::vector<std::string> names_;
  std::vector<Owner> node_owner_;        // per data offset
  std::vector<uint16_t> record_object_;  // per data offset: the first object, or 0
  std::vector<bool> pair_shown_;         // per data offset of a pair
};

}  // namespace morlix::dump
