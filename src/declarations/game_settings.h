// The game's settings: what statements anywhere in the source declare for
// the game as a whole, and the assembly writes into the header or hands to
// every later action. The compilation owns them; the declarations fill them.
#pragma once

#include <array>
#include <cstdint>

#include "datafile/format.h"

namespace morlix {

struct GameSettings {
  // (adventure NAME VERSION): the name zero-filled, empty (first byte 0)
  // until an adventure statement.
  std::array<uint8_t, kAdventureNameLength + 1> adventure_name{};
  int16_t adventure_version = 0;
  // (default ...): the phrase flags every later action starts from.
  uint16_t default_required = 0;
  uint16_t default_optional = 0;
  // (init ...) and the other four: the code offset of each handler's body.
  std::array<uint16_t, kHandlerCount> handlers{};

  uint16_t& handler(Handler h) { return handlers[static_cast<size_t>(h)]; }
  uint16_t handler_code(Handler h) const { return handlers[static_cast<size_t>(h)]; }
};

}  // namespace morlix
