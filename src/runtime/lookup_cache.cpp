/*
 * Finds the pair that holds a property or a method by walking from an object up through its
 * classes, and returns the save-area index of the pair's value word, or -1. find chooses the walk
 * and its flag by kind, for the cache to fill its entries. The walks trust that each defined
 * object's pairs lie inside the state, as load_game has tested.
 */
#include "runtime/lookup_cache.h"

#include "datafile/format.h"

namespace morlix::runtime {

long PropertyLookup::find_property(const std::vector<uint8_t>& state, int object, int property,
                                   bool from_class) const {
  if (property < 1) return -1;
  // The chain of classes is at most as long as there are objects; a longer
  // walk has met a cycle, which no compiled file holds.
  size_t steps = game_.objects.size() + 1;
  bool own = true;
  // `own` holds for the first object only: there a pair counts without the class bit even for a
  // store.
  for (int o = object; o != 0 && steps-- > 0; own = false) {
    const GameObject* g = game_.object(o);
    if (!g) return -1;
    for (uint32_t i = 0; i < g->property_count; ++i) {
      uint32_t at = g->state_at + object_record::kPairs + object_record::kPairSize * i;
      uint16_t word = get_le16(&state[at]);
      if ((word & 0x7FFF) != property) continue;
      if (own || !from_class || (word & CLASS_PROPERTY_BIT)) return long(at + 2);
    }
    o = g->class_number;
  }
  return -1;
}

long PropertyLookup::find_method(const std::vector<uint8_t>& state, int object, int message,
                                 bool above) const {
  if (message < 1) return -1;
  size_t steps = game_.objects.size() + 1;
  int o = object;
  // Starting one class up keeps a method from finding itself again when it sends to its super.
  if (above) {
    const GameObject* g = game_.object(o);
    o = g ? g->class_number : 0;
  }
  for (; o != 0 && steps-- > 0;) {
    const GameObject* g = game_.object(o);
    if (!g) return -1;
    for (uint32_t i = 0; i < g->property_count; ++i) {
      uint32_t at = g->state_at + object_record::kPairs + object_record::kPairSize * i;
      uint16_t word = get_le16(&state[at]);
      // Unlike a property, a method pair needs the class bit even on the object where the search
      // starts.
      if ((word & CLASS_PROPERTY_BIT) && (word & 0x7FFF) == message) return long(at + 2);
    }
    o = g->class_number;
  }
  return -1;
}

long PropertyLookup::find(const std::vector<uint8_t>& state, Kind kind, int object,
                          int property) const {
  return kind == Kind::kGet   ? find_property(state, object, property, false)
         : kind == Kind::kSet ? find_property(state, object, property, true)
                              : find_method(state, object, property, kind == Kind::kSuper);
}

}  // namespace morlix::runtime
