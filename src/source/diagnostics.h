// The three strengths of diagnostic: located errors with the line echoed and a
// caret under the reading position, unlocated notes (both counted, neither
// stops the compilation), and fatal errors, which end the compilation at once
// without flushing the data file.
#pragma once

#include <exception>
#include <string_view>

#include "source/console.h"
#include "source/observer.h"

namespace morlix {

class SourceReader;

// Thrown by fatal_error after its message has been printed; the driver catches
// it and ends the run with exit status 1. Nothing else unwinds.
struct FatalError : std::exception {
  const char* what() const noexcept override { return "fatal error"; }
};

// Prints "%s\n" and unwinds to the driver.
[[noreturn]] void fatal_error(Console& console, std::string_view message);

class Diagnostics {
 public:
  Diagnostics(Console& console, const SourceReader& reader) : console_(console), reader_(reader) {}

  // ">>> %s <<<\n>>> in line %d <<<\n" and the line being read, then a caret
  // under the first character not yet taken from it. Counted.
  void report_error(std::string_view message);
  // ">>> %s <<<\n": an error with no source line to show. Counted.
  void report_note(std::string_view message);
  [[noreturn]] void fatal_error(std::string_view message);

  // The watcher of this compilation, if any (see observer.h).
  CompileObserver* observer() const { return observer_; }
  void set_observer(CompileObserver* observer) { observer_ = observer; }

  int error_count() const { return error_count_; }
  Console& console() { return console_; }

 private:
  Console& console_;
  const SourceReader& reader_;
  CompileObserver* observer_ = nullptr;
  int error_count_ = 0;
};

}  // namespace morlix
