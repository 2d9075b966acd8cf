// A loaded game: the constant parts of a data file in the shapes the machine
// and the parser use, and the initial contents of its save area.
//
// Only a file that passes the structural check loads. Even so, the machine
// checks every index and offset it takes from the game at run time: a save
// file or the game's own code can still name anything.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/data_file.h"
#include "datafile/format.h"

namespace morlix::runtime {

// One object as the parser and the machine see it. Its property values live
// in the session's save area; here is where they are.
struct GameObject {
  uint16_t record = 0;    // data-space offset, 0 for an object never defined
  uint32_t state_at = 0;  // index of the record in the save area
  uint16_t class_number = 0;
  uint16_t property_count = 0;
  std::vector<uint16_t> nouns;       // word numbers, in source order
  std::vector<uint16_t> adjectives;  // word numbers, in source order
  bool defined() const { return record != 0; }
};

struct GameAction {
  uint16_t record = 0;
  std::vector<std::vector<uint16_t>> verb_phrases;  // in source order, each the verb first
  std::vector<uint16_t> prepositions;
  uint8_t required = 0;
  uint8_t optional = 0;
  uint16_t code = 0;
};

struct Game {
  std::string name;  // the adventure name
  int16_t version = 0;
  // The data file as loaded, its text area (from block 1 to text_end)
  // descrambled in place: the strings the machine prints. The file's hash,
  // the build id, is worked out only when a save or the page asks for it:
  // hashing a large game's file (hundreds of kilobytes of text) is slow
  // beside the rest of its load.
  std::vector<uint8_t> file;
  size_t text_end = 0;
  // Identifies this build of the game: a 64-bit FNV-1a hash of the whole
  // file as stored.
  uint64_t build_id() const;
  // The text area, descrambled: a string's value v is its unit, at 4 * v.
  std::span<const uint8_t> text() const {
    const size_t begin = std::min(size_t{kBlockSize}, text_end);
    return {file.data() + begin, text_end - begin};
  }

  // The code space, descrambled, followed by kCodePadding zero bytes so that
  // reading an instruction's operands never leaves the buffer. Opcode 0 is
  // no instruction, so running into the padding is a run-time error.
  std::vector<uint8_t> code;
  uint32_t code_size = 0;  // without the padding

  // The save area's initial bytes: the variable table, then the records.
  std::vector<uint8_t> initial_state;
  // Which bytes of the save area the game can change: the variables' words
  // and the value words of property pairs. A restored save file may differ
  // from the initial state only there.
  std::vector<bool> changeable;
  uint32_t variables_at = 0;  // index in the save area of variable 1's word
  uint16_t variable_count = 0;
  uint32_t data_at = 0;  // index in the save area of data-space offset 0

  std::vector<uint8_t> word_types;  // index w - 1 for word w
  // Spellings (at most six characters, lower case) to word numbers, sorted.
  std::vector<std::pair<std::string, uint16_t>> dictionary;
  // Word number -> the index in `dictionary` of its first spelling, or kNoEntry.
  std::vector<uint16_t> first_entry;
  static constexpr uint16_t kNoEntry = 0xFFFF;

  std::vector<GameObject> objects;     // index n - 1 for object n
  std::vector<GameAction> actions;     // index n - 1 for action n
  std::array<uint16_t, 5> handlers{};  // init, update, before, after, error

  // The records that start routines, by code offset (several may share one),
  // for run-time errors and traces: "action 3", "init handler". Their labels
  // are made only when one is asked for.
  struct RoutineOwner {
    uint16_t start = 0;
    int16_t handler = -1;  // the handler slot, for a handler; else an action's:
    ActionKind kind = ActionKind::kNone;
    uint16_t number = 0, method_object = 0, method_property = 0;
  };
  std::vector<RoutineOwner> routine_owners;

  static constexpr uint32_t kCodePadding = 4;
  static constexpr size_t kSignificantCharacters = 6;

  const GameObject* object(int number) const {
    if (number < 1 || number > static_cast<int>(objects.size())) return nullptr;
    const GameObject& o = objects[size_t(number - 1)];
    return o.defined() ? &o : nullptr;
  }
  const GameAction* action(int number) const {
    if (number < 1 || number > static_cast<int>(actions.size())) return nullptr;
    return &actions[size_t(number - 1)];
  }
  uint8_t word_type(uint16_t word) const {
    return word >= 1 && word <= word_types.size() ? word_types[word - 1] : uint8_t(WT_UNKNOWN);
  }
  // The word number of a typed word, cut to its significant characters and
  // folded to lower case; 0 when the game does not know it.
  uint16_t lookup(std::string_view typed) const;
  // A word's spelling as the dictionary keeps it, empty for none.
  std::string spelling(uint16_t word) const;
  // The label of the routine that holds a code offset ("action 3"), or "code".
  std::string routine_at(uint16_t offset) const;
};

struct LoadResult {
  std::shared_ptr<const Game> game;  // null when the file is refused
  std::vector<std::string> errors;   // why it was refused
};

// Loads data-file bytes. A file is refused, with the reasons, unless it
// passes the same structural check as `morlixdump --check`. The game keeps
// the bytes (Game::file): give them as a vector to move them in, uncopied.
LoadResult load_game(std::vector<uint8_t> bytes);
LoadResult load_game(std::span<const uint8_t> bytes);

}  // namespace morlix::runtime
