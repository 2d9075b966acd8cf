// What must hold of every compilation, whatever its input, and the inputs of
// each fuzz target decoded into compilations. The fuzz targets abort on the
// first violation; the regression test and the hostile-input tests report it.
//
// Every check returns "" when everything holds, otherwise a description of
// the first thing that does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/compilation.h"

namespace morlix::fuzz {

// The eleven closing statistics, by label.
struct Statistics {
  long words = 0, word_types = 0, objects = 0, actions = 0, variables = 0, data = 0, code = 0,
       dictionary = 0, text = 0, save_area = 0, errors = 0;
};

// Parses the statistics that end the console output; nullopt when the
// console does not end with exactly the eleven lines in their order.
std::optional<Statistics> parse_statistics(const std::string& console);

// What a particular input lets us expect beyond the rules for every run.
struct Expectations {
  // No source line holds ">>> ", so every ">>> " on the console that does not
  // begin ">>> in line" starts a diagnostic, each counted in the statistics.
  bool diagnostics_countable = false;
  std::optional<long> errors, objects, actions, variables;
  std::optional<int> status;
};

// The data file of a run that ended normally: header, layout, tables and
// records consistent with each other and with the statistics. Sets
// *zero_in_spelling when a dictionary spelling holds a zero byte.
std::string check_layout(const std::vector<uint8_t>& file, const Statistics& stats,
                         bool* zero_in_spelling = nullptr);

// What the checks need of a run's console: its start, its end, its size and
// the diagnostics on it. A run may print far more than its source (each
// error echoes its whole line, and a file may be included sixteen times),
// so the fuzz targets keep only this much of it.
struct ConsoleSummary {
  std::string head;  // the first kept bytes
  std::string tail;  // the last kept bytes
  size_t size = 0;
  long diagnostics = 0;  // every ">>> " that does not begin ">>> in line "
  bool operator==(const ConsoleSummary&) const = default;
};
ConsoleSummary summarize_console(const std::string& console);

struct SummarizedRun {
  int status = 0;
  ConsoleSummary console;
  std::map<std::string, std::vector<uint8_t>> outputs;
};
// A compilation in memory, as compile_in_memory, with the console summarized
// as it is printed.
SummarizedRun compile_summarized(const std::map<std::string, std::string>& inputs,
                                 const std::vector<std::string>& args);

// The rules for every run: exit status 0 with the statistics and a complete
// game.dat (which, after a run without errors, the data file reader finds
// sound too), or status 1 with a fatal message as the last line, no
// statistics and a data file (if one was created) that holds only whole
// flushed buffers.
std::string check_compilation(const SummarizedRun& run, const Expectations& expect = {});
std::string check_compilation(const MemoryRun& run, const Expectations& expect = {});

// The include target's files: the input split at every kIncludeSeparator
// byte into game.mlx, i1, i2 and i3 (further separators stay in i3).
inline constexpr uint8_t kIncludeSeparator = 0x1E;
std::map<std::string, std::string> split_include_input(const uint8_t* data, size_t size);

// The targets' inputs, compiled in memory and checked.
std::string check_source_input(const uint8_t* data, size_t size);
std::string check_include_input(const uint8_t* data, size_t size);
std::string check_program_input(const uint8_t* data, size_t size);
// Arbitrary bytes as a data file, through the reader, its structural check,
// the disassembler and both of morlixdump's renderings (in dump_checks.cpp).
std::string check_dump_input(const uint8_t* data, size_t size);

// For the fuzz targets: prints the problem and aborts when there is one.
void require(const std::string& problem);

}  // namespace morlix::fuzz
