// Saved games: the bytes of a save file, and the checks that refuse one of
// another game, of another build, or a damaged one.
//
//   0   8   "MLXSAVE1"
//   8   18  the adventure name, zero-padded
//   26  2   the adventure version
//   28  8   the build: a hash of the whole data file
//   36  8   the random number generator's state
//   44  2   the save area's size n
//   46  n   the save area
//   46+n 4  FNV-1a hash of every byte before it
// Words are little-endian like the data file's.
#include <cstring>

#include "datafile/reader.h"
#include "runtime/session.h"

namespace morlix::runtime {

namespace {

constexpr std::string_view kSaveMagic = "MLXSAVE1";
constexpr size_t kFixedPart = 46;

uint32_t checksum(std::span<const uint8_t> bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes)
    h = (h ^ b) * 16777619u;
  return h;
}

void put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(uint8_t(v >> (8 * i)));
}

uint64_t get(std::span<const uint8_t> in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint64_t(in[at + size_t(i)]) << (8 * i);
  return v;
}

}  // namespace

std::vector<uint8_t> encode_save(const Game& game, std::span<const uint8_t> state,
                                 uint64_t random_state) {
  std::vector<uint8_t> out(kSaveMagic.begin(), kSaveMagic.end());
  std::string name = game.name.substr(0, kAdventureNameLength);
  name.resize(kAdventureNameLength, '\0');
  out.insert(out.end(), name.begin(), name.end());
  put(out, uint16_t(game.version), 2);
  put(out, game.build_id(), 8);
  put(out, random_state, 8);
  put(out, state.size(), 2);
  out.insert(out.end(), state.begin(), state.end());
  put(out, checksum(out), 4);
  return out;
}

DecodedSave decode_save(const Game& game, std::span<const uint8_t> bytes) {
  DecodedSave d;
  if (bytes.size() < kFixedPart + 4 ||
      std::memcmp(bytes.data(), kSaveMagic.data(), kSaveMagic.size()) != 0) {
    d.error = "it is not a saved game";
    return d;
  }
  std::string name(reinterpret_cast<const char*>(bytes.data() + 8), kAdventureNameLength);
  name.resize(std::strlen(name.c_str()));
  if (name != game.name.substr(0, kAdventureNameLength)) {
    d.error = format("it is a saved game of another game (%s)", name.c_str());
    return d;
  }
  size_t size = get(bytes, 44, 2);
  if (bytes.size() != kFixedPart + size + 4 ||
      checksum(bytes.first(bytes.size() - 4)) != get(bytes, bytes.size() - 4, 4)) {
    d.error = "the file is damaged";
    return d;
  }
  if (int16_t(get(bytes, 26, 2)) != game.version || get(bytes, 28, 8) != game.build_id() ||
      size != game.initial_state.size()) {
    d.error = "it was saved from another build of this game";
    return d;
  }
  // Code changes variables and property values only; anything else that
  // differs from the game as loaded was not written by this interpreter.
  std::span<const uint8_t> state = bytes.subspan(kFixedPart, size);
  for (size_t i = 0; i < size; ++i) {
    if (!game.changeable[i] && state[i] != game.initial_state[i]) {
      d.error = "the file is damaged";
      return d;
    }
  }
  d.state.assign(state.begin(), state.end());
  d.random_state = get(bytes, 36, 8);
  return d;
}

}  // namespace morlix::runtime
