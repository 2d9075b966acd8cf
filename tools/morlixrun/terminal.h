// The player's side of morlixrun: reading lines with editing and history
// (libedit) at a terminal, plain lines from a pipe or a script, the
// terminal's width, and Ctrl-C.
#pragma once

#include <optional>
#include <string>

#include "platform/file_reader.h"
#include "runtime/session.h"

namespace morlix::morlixrun {

// Lines of input. At a terminal they come through libedit, with line editing
// and a history of this session's commands; anywhere else through plain
// reads, each line cut to kMaxInputLine bytes as it is read (the parser
// reads no more of it), so that an endless line costs no memory. `echo`
// repeats each line after its prompt, as a transcript shows it.
class LineReader {
 public:
  // Reads descriptor `fd`: a script, or standard input, which is the
  // terminal when it is one and standard output is too.
  LineReader(int fd, bool echo);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line, without its line end; nullopt at the end of the input.
  // A Ctrl-C at the prompt throws the line being typed away and asks again.
  // `file_name`: the prompt asks for a file, so Tab completes file names
  // and the answer stays out of the history.
  std::optional<std::string> read(const std::string& prompt, bool file_name = false);
  bool interactive() const { return editing_; }

 private:
  LineInput in_;
  bool echo_;
  bool editing_;
};

// The width of the terminal on standard output in columns, or 0 when
// standard output is not a terminal.
int terminal_width();

// Text of our own (not the game's) broken into lines of at most `width`
// columns at spaces; 0 leaves it as it is.
std::string wrap(const std::string& text, int width);

// While a Guard lives, Ctrl-C stops the game the session is running (a
// run-time error that ends the turn) instead of the process, and a resized
// terminal is noticed by width_changed().
class InterruptGuard {
 public:
  explicit InterruptGuard(runtime::Session& session);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Brackets a feed(): a Ctrl-C meanwhile interrupts the machine; outside
  // it, only the line being typed is thrown away. running(false) tells
  // whether a Ctrl-C came while the game ran.
  bool running(bool on);
  // True once after the terminal has been resized.
  static bool width_changed();
};

}  // namespace morlix::morlixrun
