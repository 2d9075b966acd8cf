/*
 * Finds which typed phrase belongs to an object and whether an object answers to its words,
 * comparing word numbers in fits. Both phrase_for and matches look for the phrase whose chosen
 * object is the given one, in the order actor, direct objects, indirect object; only phrase_for
 * then searches again by words. noun_of relies on phrase_for to prefer the player's noun to the
 * object's own.
 */
#include "runtime/command.h"

#include <algorithm>

#include "runtime/game.h"

namespace morlix::runtime {

bool fits(const Game& game, int object, const NounPhrase& phrase) {
  const GameObject* g = game.object(object);
  if (!g) return false;
  // A phrase of adjectives alone ("the red one") names whatever has them.
  bool noun = phrase.noun == 0 && !phrase.adjectives.empty() && !phrase.unknown;
  for (uint16_t n : g->nouns)
    noun |= n == phrase.noun;
  if (!noun) return false;
  // The order of adjectives does not matter, and a phrase without adjectives passes on its noun
  // alone.
  for (uint16_t a : phrase.adjectives) {
    bool found = false;
    for (uint16_t b : g->adjectives)
      found |= a == b;
    if (!found) return false;
  }
  return true;
}

const NounPhrase* phrase_for(const Game& game, const Command* command, int object) {
  if (!command || object == 0) return nullptr;
  if (command->has_actor && command->actor.object == object) return &command->actor;
  for (const NounPhrase& p : command->direct)
    if (p.object == object) return &p;
  if (command->has_indirect && command->indirect.object == object) return &command->indirect;
  // An object the game chose in place of the parser's choice still answers
  // to the words typed for that choice.
  if (command->has_actor && fits(game, object, command->actor)) return &command->actor;
  for (const NounPhrase& p : command->direct)
    if (fits(game, object, p)) return &p;
  if (command->has_indirect && fits(game, object, command->indirect)) return &command->indirect;
  return nullptr;
}

bool matches(const Game& game, const Command* command, int a, int b) {
  const NounPhrase* p = nullptr;
  if (command) {
    if (command->has_actor && command->actor.object == b) p = &command->actor;
    for (const NounPhrase& d : command->direct)
      if (!p && d.object == b) p = &d;
    if (!p && command->has_indirect && command->indirect.object == b) p = &command->indirect;
  }
  // Object 0 matches nothing, not even itself, so this test comes before the one for equality.
  if (a == 0) return false;
  if (a == b || (p && fits(game, a, *p))) return true;
  // For "both balls", every holds the word "both", so an object with that noun matches even
  // without the noun typed.
  const GameObject* g = p && (p->every || p->any) ? game.object(a) : nullptr;
  return g && std::find(g->nouns.begin(), g->nouns.end(), p->every ? p->every : p->any) !=
                  g->nouns.end();
}

std::string noun_of(const Game& game, const Command* command, int16_t value) {
  if (value < 0) {
    // A value of -3 asks for the third typed word; a position past the last gives an empty string.
    const std::string* w = command ? command->word(-value) : nullptr;
    return w ? *w : std::string();
  }
  const GameObject* g = game.object(value);
  if (!g) return std::string();
  if (const NounPhrase* p = phrase_for(game, command, value);
      p && !p->stand_in && !p->typed_noun.empty())
    return p->typed_noun;
  return g->nouns.empty() ? std::string() : game.spelling(g->nouns.front());
}

}  // namespace morlix::runtime
