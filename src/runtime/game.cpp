/*
 * Turns the bytes of a data file into the Game that the machine and the parser work on, and
 * answers lookups by word, by code offset and by content. load_game reads and checks the bytes,
 * moves the reader's lists into place, builds the save area's first contents with its map of
 * changeable bytes, and descrambles the text last. The const methods lean on orders set up there:
 * lookup needs the dictionary sorted by spelling, routine_at needs the routine starts ascending.
 * build_id scrambles the text again, byte by byte, to hash what the file held.
 */
#include "runtime/game.h"

#include <algorithm>

#include "datafile/reader.h"

namespace morlix::runtime {

// Cuts before it folds, so "LANTERN" is searched as "lanter". Only A to Z are folded, whatever the
// locale; other bytes are compared as they stand.
uint16_t Game::lookup(std::string_view typed) const {
  std::string key;
  for (char c : typed.substr(0, kSignificantCharacters))
    key += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  auto it =
      std::lower_bound(dictionary.begin(), dictionary.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  return it != dictionary.end() && it->first == key ? it->second : 0;
}

std::string Game::spelling(uint16_t word) const {
  // A number past the table and a number no dictionary entry names both give the empty string.
  if (word >= first_entry.size() || first_entry[word] == kNoEntry) return std::string();
  return dictionary[first_entry[word]].first;
}

// The holder is the last routine that starts at or before the offset. With starts 10, 40, 40 and
// 90, offset 50 finds 90 as the first start beyond it, steps back to 40, then to the first of the
// two 40s, and joins both labels with a comma. An offset below 10 has no holder and gives "code".
std::string Game::routine_at(uint16_t offset) const {
  auto it = std::upper_bound(routine_owners.begin(), routine_owners.end(), offset,
                             [](uint16_t o, const RoutineOwner& r) { return o < r.start; });
  if (it == routine_owners.begin()) return "code";
  // The disassembler's label: every record that starts there, in order.
  const uint16_t start = std::prev(it)->start;
  while (it != routine_owners.begin() && std::prev(it)->start == start)
    --it;
  std::string label;
  for (; it != routine_owners.end() && it->start == start; ++it) {
    if (!label.empty()) label += ", ";
    if (it->handler >= 0) {
      label += std::string(kHandlerNames[size_t(it->handler)]) + " handler";
      continue;
    }
    Action action;
    action.number = it->number;
    action.kind = it->kind;
    action.method_object = it->method_object;
    action.method_property = it->method_property;
    label += routine_label(action);
  }
  return label;
}

namespace {

constexpr uint64_t kFnvOffsetBasis = 1469598103934665603ull;

// Takes the hash so far and returns it carried on, so that separate stretches can be chained as if
// they were one run of bytes.
uint64_t fnv1a(std::span<const uint8_t> bytes, uint64_t h) {
  for (uint8_t b : bytes)
    h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

uint64_t Game::build_id() const {
  // The text area is hashed as the file stores it, scrambled.
  const size_t begin = std::min(size_t{kBlockSize}, text_end);
  uint64_t h = fnv1a(std::span(file).first(begin), kFnvOffsetBasis);
  // Only this stretch was changed in memory. Block 0 before it and everything from text_end on are
  // hashed as they lie.
  for (size_t i = begin; i < text_end; ++i)
    h = (h ^ text_scramble(file[i])) * 1099511628211ull;
  return fnv1a(std::span(file).subspan(text_end), h);
}

LoadResult load_game(std::span<const uint8_t> bytes) {
  return load_game(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

LoadResult load_game(std::vector<uint8_t> file_bytes) {
  const std::span<const uint8_t> bytes = file_bytes;
  LoadResult result;
  ReadResult read = read_data_file(bytes, ReadModel::kForLoading);
  result.errors = check_data_file(bytes, read);
  if (!result.errors.empty()) return result;
  if (!read.ok() || read.unusable) {
    // A refusal needs a reason to show, so one is made up when the reader gave none.
    result.errors =
        read.errors.empty() ? std::vector<std::string>{"unreadable data file"} : read.errors;
    return result;
  }
  // The model is this load's own: its lists move into the game.
  DataFile& file = read.file;
  const Header& h = file.header;
  auto game = std::make_shared<Game>();
  game->name = h.adventure_name;
  game->version = h.adventure_version;

  // The text area, read as the strings' bytes: a value v is at 4 * v.
  game->text_end = std::min(size_t(h.image_block) * kBlockSize, bytes.size());

  // The size is taken before the move empties the reader's list and before the padding lengthens
  // the code.
  game->code_size = uint32_t(file.code.size());
  game->code = std::move(file.code);
  game->code.resize(game->code_size + Game::kCodePadding, 0);

  // The save area: the variable table and the data space up to the
  // dictionary, in the image's own byte layout.
  const auto save_area = bytes.begin() + size_t(h.image_block) * kBlockSize + h.save_area_offset;
  game->initial_state.assign(save_area, save_area + h.save_area_size);
  std::transform(game->initial_state.begin(), game->initial_state.end(),
                 game->initial_state.begin(), data_unscramble);
  game->changeable.assign(game->initial_state.size(), false);
  // The 2 steps over the word at the head of the table. With the table at the very start of the
  // save area, variable 1 lies at index 2 and variable 3 at 2 + 2 * 2 = 6.
  game->variables_at = uint32_t(h.variable_table_offset - h.save_area_offset + 2);
  game->variable_count = uint16_t(file.variables.size());
  for (uint32_t i = 0; i < 2u * game->variable_count; ++i)
    if (game->variables_at + i < game->changeable.size())
      game->changeable[game->variables_at + i] = true;
  game->data_at = uint32_t(h.data_space_offset - h.save_area_offset);

  game->word_types = std::move(file.word_types);
  // The check holds the word table in the order of its spellings, so the
  // first entry of a word is its first spelling in either order.
  game->dictionary.reserve(file.dictionary.size());
  // One longer than word_types, because this table is indexed by the word number itself and that
  // one by the number less 1.
  game->first_entry.assign(size_t(game->word_types.size()) + 1, Game::kNoEntry);
  for (DictionaryEntry& e : file.dictionary) {
    if (e.word < game->first_entry.size() && game->first_entry[e.word] == Game::kNoEntry)
      game->first_entry[e.word] = uint16_t(game->dictionary.size());
    game->dictionary.emplace_back(std::move(e.spelling), e.word);
  }

  game->objects.reserve(file.objects.size());
  for (Object& o : file.objects) {
    GameObject g;
    g.record = o.record;
    g.class_number = o.class_number;
    g.property_count = uint16_t(o.properties.size());
    g.nouns = std::move(o.nouns);
    // The reader's lists run against source order; the game keeps them in source order.
    std::reverse(g.nouns.begin(), g.nouns.end());
    g.adjectives = std::move(o.adjectives);
    std::reverse(g.adjectives.begin(), g.adjectives.end());
    // An undefined object is still appended below, so that object n stays at index n - 1.
    if (o.defined()) {
      g.state_at = game->data_at + o.record;
      uint32_t end =
          g.state_at + object_record::kPairs + object_record::kPairSize * g.property_count;
      // The property lookups read a record's pairs from the save area without a bounds test of
      // their own, so a record that sticks out must be refused here.
      if (end > game->initial_state.size()) {
        result.errors.push_back(
            format("object %u: its record lies outside the save area", o.number));
        return result;
      }
      for (uint16_t i = 0; i < g.property_count; ++i) {
        // A pair is a property word followed by its value word, hence the 2. Only the value's two
        // bytes become changeable.
        uint32_t value_at = g.state_at + object_record::kPairs + object_record::kPairSize * i + 2;
        game->changeable[value_at] = game->changeable[value_at + 1] = true;
      }
    }
    game->objects.push_back(std::move(g));
  }
  game->actions.reserve(file.actions.size());
  for (Action& a : file.actions) {
    GameAction g;
    g.record = a.record;
    g.verb_phrases = std::move(a.verb_phrases);
    // This turns the order of the phrases; the words within each phrase stay as they are.
    std::reverse(g.verb_phrases.begin(), g.verb_phrases.end());
    g.prepositions = std::move(a.prepositions);
    std::reverse(g.prepositions.begin(), g.prepositions.end());
    g.required = a.required_flags;
    g.optional = a.optional_flags;
    g.code = a.code;
    game->actions.push_back(std::move(g));
  }
  game->handlers = file.handlers();
  // The routines' starts as the disassembler finds them: the records in
  // order, then the handlers, sorted by start.
  for (const Action& a : file.actions)
    if (a.record != 0 && a.code != 0 && a.code < game->code_size) {
      // The -1 marks an action's routine. The lists of these records were moved out above, so only
      // their plain fields may be read here.
      game->routine_owners.push_back(
          {a.code, -1, a.kind, a.number, a.method_object, a.method_property});
    }
  for (size_t i = 0; i < game->handlers.size(); ++i)
    if (game->handlers[i] != 0 && game->handlers[i] < game->code_size)
      game->routine_owners.push_back({game->handlers[i], int16_t(i)});
  // Stable, so that records sharing a start keep their order, actions before handlers, in the
  // label routine_at builds.
  std::stable_sort(game->routine_owners.begin(), game->routine_owners.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });

  // Last, once nothing reads the stored text any more.
  const std::span<uint8_t> text = std::span(file_bytes)
                                      .subspan(0, game->text_end)
                                      .subspan(std::min(size_t{kBlockSize}, game->text_end));
  // Block 0 stays as stored. Where the text ends inside block 0 the span is empty and nothing
  // changes.
  std::transform(text.begin(), text.end(), text.begin(), text_unscramble);
  game->file = std::move(file_bytes);
  // Set only here, so the early returns above leave the game null.
  result.game = std::move(game);
  return result;
}

}  // namespace morlix::runtime
