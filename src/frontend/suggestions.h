// "Did you mean": the closest of a list of names to a word that is none of
// them, within a small edit distance.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morlix::frontend {

// The closest of `candidates` to `word` within a small edit distance, or
// empty.
std::string suggest(std::string_view word, const std::vector<std::string>& candidates);

// The same, for many words against one list of names: built once, each
// look-up then costs about the same however long the list is. Of names
// equally close, the one earlier in the list.
class NameIndex {
 public:
  explicit NameIndex(std::vector<std::string> names);
  std::string closest(std::string_view word) const;

 private:
  static constexpr size_t kIndexFrom = 64;  // a shorter list is searched name by name
  static constexpr size_t kLongName = 16;   // longer names are not filed
  std::vector<std::string> names_;
  // By how many deletions, then by the hash of what they leave.
  std::array<std::unordered_map<size_t, std::vector<int>>, 4> filed_;
  std::vector<int> long_;  // names not filed
  // Which names a look-up has met: those marked with its own stamp.
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t stamp_ = 0;
};

}  // namespace morlix::frontend
