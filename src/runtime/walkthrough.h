// Walkthroughs: a game's expected play, as a file of commands each followed
// by what the game must print, played against a session.
//
//   # a comment (a line starting with '#')
//   Welcome to the lighthouse.     text before the first command: the opening
//   > take the key                 a command, as the player types it
//   Taken.                         plain lines: the whole text printed
//   ~ brass key                    the text holds this fragment
//   ! You can't                    the text does not hold this
//   /[0-9]+ points/                the text matches this pattern (RE2's syntax; ^ and $
//                                  match at the ends of every line)
//   = finished                     the game has ended after this command
//   \~ literal                     a backslash keeps a line as plain text
//
// Plain lines are compared with the text printed, line by line, trailing
// blanks and blank lines at either end ignored; blank lines count only
// between plain lines, so steps can be set apart by them. A command with no
// expectation only has to run.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/session.h"

namespace re2 {
class RE2;
}

namespace morlix::runtime {

struct Expectation {
  enum class Kind { kFragment, kAbsent, kPattern, kFinished } kind;
  std::string text;
  int line = 0;
  std::shared_ptr<const re2::RE2> pattern;  // kPattern's, compiled once
};

struct WalkthroughStep {
  int line = 0;                    // line of the command, 0 for the opening text
  std::string command;             // empty for the opening text
  std::vector<std::string> whole;  // the plain lines, if any
  int whole_line = 0;
  std::vector<Expectation> expectations;
};

struct Walkthrough {
  std::vector<WalkthroughStep> steps;  // steps[0] is the opening text
  std::vector<std::string> errors;     // lines that could not be read ("line 4: ...")
};

Walkthrough parse_walkthrough(std::string_view text);

struct StepFailure {
  int line = 0;
  std::string command;
  std::string expected;  // what was expected, described
  std::string actual;    // the text printed
};

struct WalkthroughResult {
  int steps = 0;  // steps played
  std::vector<StepFailure> failures;
  std::string transcript;  // the whole play, commands marked with "> "
  bool passed() const { return failures.empty(); }
};

// Plays every step in a session that has not been started yet.
WalkthroughResult run_walkthrough(Session& session, const Walkthrough& walkthrough);

// Text as the comparison sees it: trailing blanks cut, blank lines at both
// ends dropped.
std::string normalize_text(std::string_view text);

}  // namespace morlix::runtime
