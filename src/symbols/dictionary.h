// The vocabulary: every spelling the player may type, bound to a word number,
// and each word number's type. Spellings are known by their first six
// characters. The tree is height-balanced (AVL) and walked in key order to
// write the dictionary entries and the word table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/format.h"
#include "source/diagnostics.h"

namespace morlix {

class Dictionary {
 public:
  struct Node {
    int16_t balance = 0;  // height of right subtree minus height of left
    int32_t left = kNone;
    int32_t right = kNone;
    std::string spelling;  // the key: at most six characters
    uint64_t order = 0;    // order_of(spelling)
    uint16_t number = 0;   // the word number; the entry's offset once written
  };
  static constexpr int32_t kNone = -1;

  explicit Dictionary(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  // Finds or numbers the spelling and settles its type; 0 after "too many
  // words".
  uint16_t add_word(std::string_view text, WordType type);
  // Enters the spelling under an existing number unless its key is present.
  void add_synonym(std::string_view text, uint16_t number) { insert_spelling(text, number); }
  uint16_t find_word(std::string_view text) const;
  // The number now bound to the spelling's key.
  uint16_t insert_spelling(std::string_view text, uint16_t number);

  // Visits every node in ascending key order.
  template <typename Visit>
  void for_each_in_order(Visit&& visit) {
    // Iterative, with an explicit stack: the tree's height is logarithmic but
    // there is no reason to recurse.
    std::vector<int32_t> stack;
    int32_t n = root_;
    while (n != kNone || !stack.empty()) {
      while (n != kNone) {
        stack.push_back(n);
        n = nodes_[n].left;
      }
      n = stack.back();
      stack.pop_back();
      visit(nodes_[n]);
      n = nodes_[n].right;
    }
  }

  uint16_t node_count() const { return static_cast<uint16_t>(nodes_.size()); }
  int word_count() const { return word_count_; }
  // Word 0 (no word) counts as WT_UNKNOWN.
  WordType word_type(int number) const { return word_types_[number]; }

  // For tests of the tree's shape.
  int32_t root() const { return root_; }
  const Node& node(int32_t index) const { return nodes_[index]; }

 private:
  static std::string_view key_of(std::string_view text) {
    return text.substr(0, std::min(text.size(), kSignificantCharacters));
  }
  // A key of at most six characters as one number that sorts as the key
  // does: its bytes from the top, then its length, which puts a key after
  // every key it begins with (zero bytes included).
  static uint64_t order_of(std::string_view key) {
    static_assert(kSignificantCharacters <= 7, "a key and its length fill 64 bits");
    uint64_t order = 0;
    for (size_t i = 0; i < key.size(); ++i)
      order |= static_cast<uint64_t>(static_cast<uint8_t>(key[i])) << (56 - 8 * i);
    return order | key.size();
  }
  // Inserts below *link; sets grew when that subtree grew in height.
  uint16_t insert(int32_t* link, std::string_view key, uint64_t order, uint16_t number, bool& grew);

  Diagnostics& diagnostics_;
  std::vector<Node> nodes_;
  int32_t root_ = kNone;
  int word_count_ = 0;
  std::array<WordType, kMaxWords + 1> word_types_{};
};

}  // namespace morlix
