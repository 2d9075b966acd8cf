/*
 * Reseeds the generator through set_state, which turns a zero into 1.
 */
#include "runtime/random.h"

#include <chrono>
#include <random>

namespace morlix::runtime {

void Random::reseed() {
  std::random_device device;
  // One device draw fills each 32-bit half.
  set_state((uint64_t(device()) << 32) ^ device() ^
            uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

}  // namespace morlix::runtime
