// What must hold whenever the interpreter runs, whatever the data file or
// the typed command: the checks of the game and parser fuzz targets, shared
// with the regression test. Each returns "" when everything holds, else a
// description of the first thing that does not; a crash, a sanitizer report
// or a hang is a finding too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morlix::fuzz {

// Data-file bytes: loaded (or refused with a reason), then, when loaded,
// played for a bounded number of instructions per line with input made from
// the file's own vocabulary, saving, restoring, answering and undoing on the
// way.
std::string check_game_input(const uint8_t* data, size_t size);

// Command lines, one a line, parsed against the tour game and played
// through its turn cycle.
std::string check_parser_input(const uint8_t* data, size_t size);

}  // namespace morlix::fuzz
