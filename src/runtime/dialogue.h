// What a typed line means in the light of the lines before it: the answer
// to a question the game or the parser asked ("Which do you mean, ...?",
// "What do you want to take?"), `again`, and `oops`. Each of these turns the
// line into the command to run, as text, so that it is parsed, run, shown
// by `undo` and repeated by `again` like a command typed whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/command.h"
#include "runtime/game.h"

namespace morlix::runtime {

// A question waiting for its answer: the command it is about, and the words
// of it that the answer fills in or replaces.
struct Question {
  enum Kind { kNone, kMissingDirect, kMissingIndirect, kWhich } kind = kNone;
  std::string command;  // the command as it was run
  // The positions (1-based, commas not counted) of the words the answer
  // replaces: a noun phrase for kWhich; for kMissingDirect the answer goes
  // before `first`, for kMissingIndirect at the end.
  int first = 0, last = 0;
  std::string preposition;  // kMissingIndirect: the word to put before the answer, if not typed
  explicit operator bool() const { return kind != kNone; }
};

// The question the parser asks for a command that lacks an object
// (a ParseError::kNoAction with `missing` set, when the game asks), and the one that asks which
// object a noun phrase of `command` means.
Question missing_question(const Game& game, const Command& parsed, const std::string& command);
Question which_question(const NounPhrase& phrase, const std::string& command);

// The interpreter's words for a missing object: "What do you want to take?",
// "What do you want to put the lamp in?".
std::string missing_question_text(const Game& game, const Command& parsed);

// Whether a line typed after a question is a command of its own rather than
// the answer: it begins with a verb of the game, or with one of the
// interpreter's own commands.
bool starts_command(const Game& game, std::string_view line);

// The command that the answer completes.
std::string answered(const Game& game, const Question& question, std::string_view answer);

// `command` with its word at `position` replaced by `with` (oops).
std::string corrected(std::string_view command, int position, std::string_view with);

// The interpreter's commands that the game may have as words of its own:
// they are the interpreter's only when the game's dictionary has no verb of
// that spelling.
bool is_again(const Game& game, std::string_view word);
bool is_oops(const Game& game, std::string_view word);

}  // namespace morlix::runtime
