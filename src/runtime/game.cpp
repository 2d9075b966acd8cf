#include "runtime/game.h"

#include <algorithm>

#include "datafile/reader.h"

namespace morlix::runtime {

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
  auto it = first_spelling.find(word);
  return it == first_spelling.end() ? std::string() : it->second;
}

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
    label += it->handler >= 0 ? std::string(kHandlerNames[size_t(it->handler)]) + " handler"
                              : routine_label(it->action);
  }
  return label;
}

namespace {

uint64_t fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes)
    h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

LoadResult load_game(std::span<const uint8_t> bytes) {
  LoadResult result;
  ReadResult read = read_data_file(bytes);
  result.errors = check_data_file(bytes, read);
  if (!result.errors.empty()) return result;
  if (!read.ok() || read.unusable) {
    result.errors =
        read.errors.empty() ? std::vector<std::string>{"unreadable data file"} : read.errors;
    return result;
  }
  const DataFile& file = read.file;
  const Header& h = file.header;
  auto game = std::make_shared<Game>();
  game->name = h.adventure_name;
  game->version = h.adventure_version;
  game->build_id = fnv1a(bytes);

  // The text area, read as the strings' bytes: a value v is at 4 * v.
  size_t text_begin = kBlockSize, text_end = size_t(h.image_block) * kBlockSize;
  for (size_t i = text_begin; i < text_end && i < bytes.size(); ++i)
    game->text.push_back(text_unscramble(bytes[i]));
  game->text.push_back(0);

  game->code = file.code;
  game->code_size = uint32_t(file.code.size());
  game->code.resize(game->code.size() + Game::kCodePadding, 0);

  // The save area: the variable table and the data space up to the
  // dictionary, in the image's own byte layout.
  size_t image_at = size_t(h.image_block) * kBlockSize;
  for (size_t i = 0; i < h.save_area_size; ++i)
    game->initial_state.push_back(data_unscramble(bytes[image_at + h.save_area_offset + i]));
  game->changeable.assign(game->initial_state.size(), false);
  game->variables_at = uint32_t(h.variable_table_offset - h.save_area_offset + 2);
  game->variable_count = uint16_t(file.variables.size());
  for (uint32_t i = 0; i < 2u * game->variable_count; ++i)
    if (game->variables_at + i < game->changeable.size())
      game->changeable[game->variables_at + i] = true;
  game->data_at = uint32_t(h.data_space_offset - h.save_area_offset);

  game->word_types = file.word_types;
  for (const DictionaryEntry& e : file.dictionary) {
    game->dictionary.emplace_back(e.spelling, e.word);
    game->first_spelling.emplace(e.word, e.spelling);
  }
  std::sort(game->dictionary.begin(), game->dictionary.end());

  for (const Object& o : file.objects) {
    GameObject g;
    g.record = o.record;
    g.class_number = o.class_number;
    g.property_count = uint16_t(o.properties.size());
    g.nouns.assign(o.nouns.rbegin(), o.nouns.rend());
    g.adjectives.assign(o.adjectives.rbegin(), o.adjectives.rend());
    if (o.defined()) {
      g.state_at = game->data_at + o.record;
      uint32_t end =
          g.state_at + object_record::kPairs + object_record::kPairSize * g.property_count;
      if (end > game->initial_state.size()) {
        result.errors.push_back(
            format("object %u: its record lies outside the save area", o.number));
        return result;
      }
      for (uint16_t i = 0; i < g.property_count; ++i) {
        uint32_t value_at = g.state_at + object_record::kPairs + object_record::kPairSize * i + 2;
        game->changeable[value_at] = game->changeable[value_at + 1] = true;
      }
    }
    game->objects.push_back(std::move(g));
  }
  for (const Action& a : file.actions) {
    GameAction g;
    g.record = a.record;
    g.verb_phrases.assign(a.verb_phrases.rbegin(), a.verb_phrases.rend());
    g.prepositions.assign(a.prepositions.rbegin(), a.prepositions.rend());
    g.required = a.required_flags;
    g.optional = a.optional_flags;
    g.code = a.code;
    game->actions.push_back(std::move(g));
  }
  game->handlers = file.handlers();
  // The routines' starts as the disassembler finds them: the records in
  // order, then the handlers, sorted by start.
  for (const Action& a : file.actions)
    if (a.record != 0 && a.code != 0 && a.code < file.code.size()) {
      Game::RoutineOwner owner{a.code, {}, -1};
      owner.action.number = a.number;
      owner.action.kind = a.kind;
      owner.action.method_object = a.method_object;
      owner.action.method_property = a.method_property;
      game->routine_owners.push_back(owner);
    }
  for (size_t i = 0; i < game->handlers.size(); ++i)
    if (game->handlers[i] != 0 && game->handlers[i] < file.code.size())
      game->routine_owners.push_back({game->handlers[i], {}, int(i)});
  std::stable_sort(game->routine_owners.begin(), game->routine_owners.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });

  result.game = std::move(game);
  return result;
}

}  // namespace morlix::runtime
