// The MODE of (actor MODE), (direct-object MODE) and (indirect-object MODE),
// in a `default` statement and in an action alike.
#pragma once

#include <cstdint>

#include "source/diagnostics.h"
#include "source/tokenizer.h"

namespace morlix {

// MODE ): required (or no mode at all), forbidden, or optional, which leaves
// the required flag as it was. Sets or clears `bit` in the two flag words;
// an unknown mode is reported and changes neither.
void compile_phrase_mode(Tokenizer& tokenizer, Diagnostics& diagnostics, uint16_t bit,
                         uint16_t& required, uint16_t& optional);

}  // namespace morlix
