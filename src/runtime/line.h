// A typed line cut into words and into commands, before any command is
// parsed: the limits that bound a line's work, and where one command ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace morlix::runtime
