// One compilation: every module of the compiler, owned here and wired
// together, for one run of `morlixc <file> [ <ofile> ]`. Nothing is global, so
// tests and the fuzzer can run many compilations in one process.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "source/observer.h"

namespace morlix {

inline constexpr std::string_view kBanner = "morlixc version 1.2\n";

// Runs the whole compilation and gives the exit status: 0, or 255 when the
// data file cannot be closed, or 1 after a fatal error. `args` is the command
// line after the program name.
// An observer, when given, is told what the compilation sees (observer.h);
// what is printed and written stays the same.
int run_compiler(const std::vector<std::string>& args, Console& console, FileSystem& files,
                 CompileObserver* observer = nullptr);

// A compilation in memory: the files it may read, what it printed, the files
// it wrote (as they would stand on disk) and its exit status.
struct MemoryRun {
  std::string console;
  std::map<std::string, std::vector<uint8_t>> outputs;
  int status = 0;
};
MemoryRun compile_in_memory(const std::map<std::string, std::string>& inputs,
                            const std::vector<std::string>& args);

}  // namespace morlix
