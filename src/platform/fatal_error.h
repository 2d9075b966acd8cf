// The one way a run stops early: the message on the console, then an unwind
// to the program's main, which ends the run with exit status 1. Nothing is
// flushed on the way, so a data file being written stays incomplete.
#pragma once

#include <exception>
#include <string_view>

#include "platform/console.h"

namespace morlix {

// Thrown by fatal_error after its message has been printed; the driver
// catches it. Nothing else unwinds.
struct FatalError : std::exception {
  const char* what() const noexcept override { return "fatal error"; }
};

// Prints "%s\n" and unwinds to the driver.
[[noreturn]] inline void fatal_error(Console& console, std::string_view message) {
  console.write(message);
  console.write('\n');
  throw FatalError();
}

}  // namespace morlix
