// The command parser: a typed line to a Command against a game's vocabulary
// and actions. Grammar, as words of the dictionary's types:
//
//   command     -> [noun-phrase ","] verb-phrase [objects] [preposition noun-phrase]
//                | [noun-phrase ","] verb-phrase noun-phrase noun-phrase   ("give bob the lamp")
//   objects     -> noun-phrase {(conjunction | ",") noun-phrase}
//   noun-phrase -> {article | adjective} noun | pronoun | "all" [except]
//                | ("all" | "both") {article | adjective} noun [except]  ("both balls")
//                | {article | adjective} plural [except]                ("balls")
//   except      -> ("but" | "except") exception {(conjunction | ",") exception}
//   exception   -> noun-phrase | {article | adjective} adjective ["one" | "ones"]
//
// Words are matched on their first six characters, case folded. The actions
// whose verb phrases match are tried longest phrase first, then in
// action-number order; the later words of a verb phrase may also stand at
// the end of the command ("pick the lamp up"). The first action whose
// preposition list holds the typed preposition and whose flags allow exactly
// the parts present is chosen. A noun phrase names the first object (in
// object-number order) whose nouns hold the noun and whose adjectives hold
// every typed adjective; the game may choose another with `match`
// (docs/runtime.md, "Several objects for one noun phrase"). A pronoun names
// what the interpreter remembers for it; `all` stands for every object, and
// `all` or `both` before a phrase, or a plural, for every object the phrase
// fits (in a game with an object whose noun is "both"), but those the
// exceptions fit.
#pragma once

#include <string_view>

#include "runtime/command.h"
#include "runtime/game.h"
#include "runtime/line.h"

namespace morlix::runtime {

// What the pronouns stand for, as the session remembers it from the objects
// of the commands carried out.
struct Pronouns {
  uint16_t it = 0, him = 0, her = 0;
  std::vector<uint16_t> them;
};

Command parse_command(const Game& game, std::string_view line, const Pronouns& pronouns = {});

// Whether the game's vocabulary lets `all` stand for every object: some
// object has the noun "all".
bool game_has_all(const Game& game);

// The word of that spelling when it is a noun some object has, else 0.
uint16_t object_noun(const Game& game, std::string_view spelling);

}  // namespace morlix::runtime
