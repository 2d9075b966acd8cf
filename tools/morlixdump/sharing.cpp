/*
 * Remembers, by offset in the data space, which list nodes, records and property pairs have been
 * shown. The constructor gathers the spellings once; after that the claim methods both answer and
 * mark, so the same call made twice gives different answers. Callers must therefore claim in the
 * order in which they print, and use one instance for one dump.
 */
#include "sharing.h"

#include <algorithm>
#include <map>
#include <set>

namespace morlix::dump {

Sharing::Sharing(const DataFile& file)
    : file_(file),
      earlier_entry_(file.dictionary.size(), -1),
      node_owner_(file.data.size(), Owner{kUnowned, 0}),
      record_object_(file.data.size(), 0),
      pair_shown_(file.data.size(), false) {
  // Word numbers above the word-type table's count may still have spellings.
  size_t words = file.word_count();
  for (const DictionaryEntry& entry : file.dictionary)
    words = std::max<size_t>(words, entry.word);
  // One more than the highest number, because the vectors are indexed by word number and 0 is a
  // valid index.
  spellings_.resize(words + 1);
  std::map<uint16_t, size_t> first_by_offset;
  std::vector<std::set<std::string>> seen(words + 1);
  for (size_t i = 0; i < file.dictionary.size(); ++i) {
    const DictionaryEntry& entry = file.dictionary[i];
    // emplace keeps the index already stored, so every later duplicate points to the first entry
    // and not to the one just before it.
    auto [it, fresh] = first_by_offset.emplace(entry.entry, i);
    if (!fresh) earlier_entry_[i] = static_cast<int>(it->second);
    // The set only finds repeats; the vector keeps the order of the table.
    if (seen[entry.word].insert(entry.spelling).second)
      spellings_[entry.word].push_back(entry.spelling);
  }
}

const std::vector<std::string>& Sharing::spellings(uint16_t word) const {
  static const std::vector<std::string> kNone;
  return word < spellings_.size() ? spellings_[word] : kNone;
}

std::string Sharing::word_name(uint16_t word) const {
  if (word == 0) return "(no word)";
  const std::vector<std::string>& all = spellings(word);
  if (all.empty()) return "#" + std::to_string(word);
  std::string name;
  for (size_t i = 0; i < all.size() && i < kNamedSpellings; ++i)
    name += (i ? "/" : "") + all[i];
  if (all.size() > kNamedSpellings) name += "/... (" + std::to_string(all.size()) + " spellings)";
  return name;
}

Sharing::Claim Sharing::claim_list(std::string name, uint16_t head, size_t length) {
  const uint32_t list = static_cast<uint32_t>(names_.size());
  names_.push_back(std::move(name));
  // The reader walked these nodes already; only their offsets are looked up
  // again here.
  uint32_t node = head;
  for (size_t i = 0; i < length; ++i) {
    // A list that cannot be followed further counts as wholly its own.
    if (node == 0 || node + list_node::kSize > file_.data.size()) break;
    const Owner owner = node_owner_[node];
    // The list's own name is already stored, so a list that loops back into itself joins itself.
    if (owner.list != kUnowned) return {i, Join{names_[owner.list], owner.index}};
    node_owner_[node] = Owner{list, static_cast<uint32_t>(i)};
    node = get_le16(&file_.data[node + list_node::kNext]);
  }
  return {length, std::nullopt};
}

uint16_t Sharing::claim_record(uint16_t record, uint16_t object) {
  if (record >= record_object_.size()) return 0;
  if (record_object_[record] != 0) return record_object_[record];
  record_object_[record] = object;
  return 0;
}

std::vector<Sharing::PairRun> Sharing::claim_pairs(uint16_t record, size_t count) {
  std::vector<PairRun> runs;
  for (size_t i = 0; i < count; ++i) {
    // Only a pair that starts at the same offset counts as shown. Flags no, no, yes give the runs
    // {0, 2, false} and {2, 1, true}.
    const size_t at = size_t{record} + object_record::kPairs + object_record::kPairSize * i;
    const bool shown = at < pair_shown_.size() && pair_shown_[at];
    if (at < pair_shown_.size()) pair_shown_[at] = true;
    if (runs.empty() || runs.back().shown != shown) runs.push_back({i, 0, shown});
    ++runs.back().count;
  }
  return runs;
}

}  // namespace morlix::dump
