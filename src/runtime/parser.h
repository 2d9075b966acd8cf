// The command parser: a typed line to a Command against a game's vocabulary
// and actions. Grammar, as words of the dictionary's types:
//
//   command     -> [noun-phrase ","] verb-phrase [objects] [preposition noun-phrase]
//   objects     -> noun-phrase {(conjunction | ",") noun-phrase}
//   noun-phrase -> {article | adjective} noun
//
// Words are matched on their first six characters, case folded. The actions
// whose verb phrases match are tried longest phrase first, then in
// action-number order; the first whose preposition list holds the typed
// preposition and whose flags allow exactly the parts present is chosen. A noun phrase names the
// first object (in object-number order) whose nouns hold the noun and whose adjectives hold every
// typed adjective; the game may choose another with `match` (docs/runtime.md, "Several objects for
// one noun phrase").
#pragma once

#include <string_view>

#include "runtime/command.h"
#include "runtime/game.h"

namespace morlix::runtime {

// Lines are cut to this many bytes and commands to this many words before
// parsing: no typed line costs more than a fixed amount of work.
inline constexpr size_t kMaxLineLength = 1000;
inline constexpr size_t kMaxWords = 64;

// The command's words as the parser reads them: lower case, split at blanks
// and commas (a comma is a word of its own, ","), sentence punctuation
// ('.', '!', '?') dropped.
std::vector<std::string> split_words(std::string_view line);

// The commands of one line: it is cut at each '.' that more words follow,
// and at the word "then" when the game's vocabulary does not hold it
// ("take the key. go north", "take the key then go north").
std::vector<std::string> split_commands(const Game& game, std::string_view line);

Command parse_command(const Game& game, std::string_view line);

}  // namespace morlix::runtime
