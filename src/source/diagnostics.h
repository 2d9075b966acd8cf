// The three strengths of diagnostic: located errors with the line echoed and a
// caret under the reading position, unlocated notes (both counted, neither
// stops the compilation), and fatal errors, which end the compilation at once
// without flushing the data file.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/fatal_error.h"
#include "source/messages.h"
#include "source/observer.h"

namespace morlix {

class SourceReader;

class Diagnostics {
 public:
  Diagnostics(Console& console, const SourceReader& reader) : console_(console), reader_(reader) {}

  // ">>> %s <<<\n>>> in line %d <<<\n" and the line being read, then a caret
  // under the first character not yet taken from it. Counted.
  void report_error(const Message& message);
  void report_error(MessageKind kind) { report_error(Message{kind}); }
  // ">>> %s <<<\n": an error with no source line to show. Counted.
  void report_note(const Message& message);
  [[noreturn]] void fatal_error(const Message& message);
  [[noreturn]] void fatal_error(MessageKind kind) { fatal_error(Message{kind}); }
  // A fatal error that a module below this one raised on its own (the data
  // space, the output file) or the machine's memory running out, told to
  // the watcher once the run has unwound; nothing is printed.
  void tell_fatal(const Message& message);

  // The watcher of this compilation, if any (see observer.h).
  CompileObserver* observer() const { return observer_; }
  void set_observer(CompileObserver* observer) { observer_ = observer; }

  // Progress lines, "[ action: take ]": not diagnostics, the compilation's
  // account of where it is, on the same console.
  // "[ %s%s%s ]\n".
  void report_progress(std::string_view before, std::string_view name, std::string_view after);
  // "[ KIND: NAME ]\n" for a name still to be read: the line is begun first,
  // since reading the name may report an error, and ends with what
  // read_name() gives.
  template <typename ReadName>
  void report_progress_of(std::string_view kind, ReadName&& read_name) {
    console_.write("[ ");
    console_.write(kind);
    console_.write(": ");
    console_.write(read_name());
    console_.write(" ]\n");
  }

  int64_t error_count() const { return error_count_; }
  Console& console() { return console_; }

 private:
  Console& console_;
  const SourceReader& reader_;
  CompileObserver* observer_ = nullptr;
  bool fatal_told_ = false;
  // 64 bits, like the line number: the count cannot wrap on any input.
  int64_t error_count_ = 0;
};

}  // namespace morlix
