// The object record being built: class, nouns, adjectives and up to 50
// property pairs, written to the data space once all clauses are read.
#pragma once

#include <cstdint>
#include <vector>

#include "datafile/format.h"
#include "source/diagnostics.h"

namespace morlix {

struct ObjectBuffer {
  struct Pair {
    uint16_t property;  // CLASS_PROPERTY_BIT marks a class property or method
    uint16_t value;
  };

  uint16_t class_number = 0;
  uint16_t nouns = 0;
  uint16_t adjectives = 0;
  std::vector<Pair> pairs;

  // Replaces the value of the pair with this property number, keeping that
  // pair's flag; otherwise appends a new pair.
  void set_property(Diagnostics& diagnostics, uint16_t property, uint16_t flag, uint16_t value) {
    for (Pair& pair : pairs) {
      if ((pair.property & ~CLASS_PROPERTY_BIT) == property) {
        pair.value = value;
        return;
      }
    }
    add_property_slot(diagnostics, property, flag, value);
  }

  // Appends a pair if there is room; past the limit the pair is dropped with a
  // plain message that is not counted as an error.
  void add_property_slot(Diagnostics& diagnostics, uint16_t property, uint16_t flag,
                         uint16_t value) {
    if (pairs.size() >= object_record::kMaxProperties) {
      diagnostics.console().write("too many properties for this object\n");
      if (CompileObserver* observer = diagnostics.observer()) observer->property_dropped(property);
      return;
    }
    pairs.push_back({static_cast<uint16_t>(property | flag), value});
  }
};

}  // namespace morlix
