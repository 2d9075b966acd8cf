// Vocabulary words as their own kind of thing: a noun, verb or adjective is
// not the property or action of the same spelling. Hover says what the word
// is and which objects or actions give it; references find its other uses
// as a word; rename renames the word alone (rename.cpp).
#include <map>

#include "lsp/server.h"

namespace morlix::lsp {

std::set<std::string> Server::object_names(const Analysis& names) {
  std::set<std::string> objects;
  for (const Definition& d : names.definitions) {
    if (d.kind == SymbolKind::kObject) objects.insert(d.name);
  }
  return objects;
}

std::optional<WordUse> Server::word_at(const Place& place, const Analysis* names) {
  const Token* atom = atom_at(place.text->tokens(), place.offset);
  if (!atom) return std::nullopt;
  Context context = context_at(place.text->text, place.text->tokens(), atom->offset);
  if (where_in(context, names ? object_names(*names) : std::set<std::string>()).role !=
      Role::kWords) {
    return std::nullopt;
  }
  for (const WordUse& use : word_uses(place.text->text, place.text->tokens())) {
    if (use.offset == atom->offset) return use;
  }
  return std::nullopt;
}

std::vector<Server::PlacedWord> Server::word_uses_in(const GameState& state,
                                                     const std::string& key) {
  std::vector<PlacedWord> found;
  std::set<std::string> files(state.analysis.files.begin(), state.analysis.files.end());
  for (const std::string& file : files) {
    const Text* text = text_of_path(file);
    if (!text) continue;
    for (WordUse& use : word_uses(text->text, text->tokens())) {
      if (word_key(use.word) == key) found.push_back({file, std::move(use)});
    }
  }
  return found;
}

json Server::word_hover(const GameState& state, const WordUse& word) {
  std::string key = word_key(word.word);
  // What the data file made of it, and who gives it.
  std::map<std::string, std::set<std::string>> owners;  // type: objects or actions
  for (const PlacedWord& placed : word_uses_in(state, key)) {
    std::set<std::string>& of = owners[placed.use.type];
    if (!placed.use.owner.empty()) of.insert(placed.use.owner);
  }
  std::string text = "**" + word.type + "** `" + word.word + "`: a word of the vocabulary";
  if (word.word.size() > kWordLength) {
    text +=
        " (the game knows its first " + std::to_string(kWordLength) + " letters, `" + key + "`)";
  }
  for (const auto& [type, names] : owners) {
    if (names.empty()) continue;
    text += "\n\n" + type + " of ";
    size_t shown = 0;
    for (const std::string& name : names) {
      if (shown == 20) {
        text += ", and " + std::to_string(names.size() - shown) + " more";
        break;
      }
      text += (shown++ ? ", `" : "`") + name + "`";
    }
  }
  return text;
}

}  // namespace morlix::lsp
