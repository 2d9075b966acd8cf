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

namespace morlix::runtime {

// Lines are cut to this many bytes and this many words (commas counted)
// before they are cut into commands: no typed line costs more than a fixed
// amount of work, however many commands it holds.
inline constexpr size_t kMaxLineLength = 1000;
inline constexpr size_t kMaxWords = 64;

// The line as far as the limits keep it: its first kMaxLineLength bytes, and
// of those no more than up to the end of the kMaxWords-th word.
std::string_view cut_line(std::string_view line);

// The command's words as the parser reads them: lower case, split at blanks
// and commas (a comma is a word of its own, ","), sentence punctuation
// ('.', '!', '?') dropped.
std::vector<std::string> split_words(std::string_view line);

// The commands of one line: it is cut at each '.' that more words follow,
// at the word "then" when the game's vocabulary does not hold it ("take the
// key then go north"), and at a conjunction or a comma that a verb follows
// ("take the key and go north", "n, e"); the comma after an actor ("robot,
// go north") stays.
std::vector<std::string> split_commands(const Game& game, std::string_view line);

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
