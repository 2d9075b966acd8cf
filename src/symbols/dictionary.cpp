/*
 * Gives words their numbers and types, and finds numbers by spelling in a height-balanced binary
 * tree. The nodes lie in one vector and link to each other by index, ordered by the 64-bit value
 * order_of() makes of a key. add_word() looks a word up, then either settles its type or numbers
 * it and has insert() place it, rebalancing on the way back up.
 */
#include "symbols/dictionary.h"

namespace morlix {

uint16_t Dictionary::add_word(std::string_view text, WordType type) {
  uint16_t n = find_word(text);
  if (n == 0) {
    if (word_count_ >= kMaxWords) {
      diagnostics_.report_error(MessageKind::kTooManyWords);
      return 0;
    }
    // Counted up before use, so a count of 0 yields number 1 and 0 stays free for "not found".
    n = static_cast<uint16_t>(++word_count_);
    word_types_[n] = type;
    insert_spelling(text, n);
    return n;
  }
  // The first known type wins: a different one later is reported but not stored, and the caller
  // still gets the number.
  if (word_types_[n] == WT_UNKNOWN) {
    word_types_[n] = type;
  } else if (type != WT_UNKNOWN && type != word_types_[n]) {
    Message clash{MessageKind::kAmbiguousWordType};
    clash.had = word_types_[n];
    clash.wanted = type;
    diagnostics_.report_error(clash);
  }
  return n;
}

uint16_t Dictionary::find_word(std::string_view text) const {
  const uint64_t order = order_of(key_of(text));
  int32_t n = root_;
  while (n != kNone) {
    // Only the order values are compared, so keys that share one count as the same word.
    const uint64_t here = nodes_[n].order;
    if (order == here) return nodes_[n].number;
    n = order < here ? nodes_[n].left : nodes_[n].right;
  }
  return 0;
}

uint16_t Dictionary::insert_spelling(std::string_view text, uint16_t number) {
  bool grew = false;
  const std::string_view key = key_of(text);
  return insert(&root_, key, order_of(key), number, grew);
}

// The left subtree of `top` grew and `top` was already left-heavy: rotate.
// Returns the new top of the subtree, whose balance is 0.
static int32_t rebalance_left(std::vector<Dictionary::Node>& t, int32_t top) {
  int32_t l = t[top].left;
  int32_t new_top;
  // Inserting 3, 2, 1 comes here: 2 moves up, with 1 and 3 below it. Inserting 3, 1, 2 takes the
  // other branch and lifts 2 from the bottom.
  if (t[l].balance == -1) {  // single rotation
    t[top].left = t[l].right;
    t[l].right = top;
    t[top].balance = 0;
    new_top = l;
  } else {  // double rotation
    int32_t m = t[l].right;
    t[l].right = t[m].left;
    t[m].left = l;
    t[top].left = t[m].right;
    t[m].right = top;
    // m's right subtree goes to top and its left one to l; whoever receives the shorter leans the
    // other way. This must be read before m's balance is cleared.
    t[top].balance = t[m].balance == -1 ? 1 : 0;
    t[l].balance = t[m].balance == 1 ? -1 : 0;
    new_top = m;
  }
  t[new_top].balance = 0;
  return new_top;
}

// The mirror image of rebalance_left.
static int32_t rebalance_right(std::vector<Dictionary::Node>& t, int32_t top) {
  int32_t r = t[top].right;
  int32_t new_top;
  if (t[r].balance == 1) {  // single rotation
    t[top].right = t[r].left;
    t[r].left = top;
    t[top].balance = 0;
    new_top = r;
  } else {  // double rotation
    int32_t m = t[r].left;
    t[r].left = t[m].right;
    t[m].right = r;
    t[top].right = t[m].left;
    t[m].left = top;
    t[top].balance = t[m].balance == 1 ? -1 : 0;
    t[r].balance = t[m].balance == -1 ? 1 : 0;
    new_top = m;
  }
  t[new_top].balance = 0;
  return new_top;
}

// `balance` is the right height minus the left. `link` is root_ or a caller's local, never a field
// inside nodes_, so it survives push_back() moving the nodes.
uint16_t Dictionary::insert(int32_t* link, std::string_view key, uint64_t order, uint16_t number,
                            bool& grew) {
  if (*link == kNone) {
    Node node;
    node.spelling = std::string(key);
    node.order = order;
    node.number = number;
    nodes_.push_back(std::move(node));
    *link = static_cast<int32_t>(nodes_.size() - 1);
    grew = true;
    return number;
  }
  int32_t n = *link;
  const uint64_t here = nodes_[n].order;
  if (order == here) {
    grew = false;
    return nodes_[n].number;
  }
  // The child link is re-read after the recursion: nodes_ may have moved.
  uint16_t result;
  if (order < here) {
    int32_t child = nodes_[n].left;
    result = insert(&child, key, order, number, grew);
    nodes_[n].left = child;
    if (grew) {
      switch (nodes_[n].balance) {
        case 1:
          // The left side caught up: the height is unchanged, so nothing above needs adjusting.
          nodes_[n].balance = 0;
          grew = false;
          break;
        case 0:
          // One taller now, so `grew` stays true and the parent adjusts too.
          nodes_[n].balance = -1;
          break;
        default:
          *link = rebalance_left(nodes_, n);
          grew = false;
          break;
      }
    }
  } else {
    int32_t child = nodes_[n].right;
    result = insert(&child, key, order, number, grew);
    nodes_[n].right = child;
    if (grew) {
      switch (nodes_[n].balance) {
        case -1:
          nodes_[n].balance = 0;
          grew = false;
          break;
        case 0:
          nodes_[n].balance = 1;
          break;
        default:
          *link = rebalance_right(nodes_, n);
          // The rotation restored the height from before the insertion, so the adjusting ends
          // here.
          grew = false;
          break;
      }
    }
  }
  return result;
}

}  // namespace morlix
