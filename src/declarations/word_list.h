// Word lists in the data space: an object's nouns and adjectives, an action's
// prepositions and the words of its verb phrases, each a chain of 4-byte
// nodes (word number, next).
#pragma once

#include <cstdint>
#include <string_view>

#include "datafile/data_space.h"
#include "datafile/format.h"
#include "symbols/dictionary.h"

namespace morlix {

// A node for `word` in front of the list `next`; the word is entered in the
// dictionary with `type` after its node is allocated. The new list's head.
inline uint16_t push_word_node(DataSpace& data, Dictionary& dictionary, std::string_view word,
                               WordType type, uint16_t next) {
  uint16_t node = data.allocate_data(list_node::kSize);
  data.put_data_word(node + list_node::kValue, dictionary.add_word(word, type));
  data.put_data_word(node + list_node::kNext, next);
  return node;
}

}  // namespace morlix
