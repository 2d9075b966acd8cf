// morlixc <file> [ <ofile> ]: compiles <file>.mlx into <ofile>.dat (or
// <file>.dat), printing everything to standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "driver/compilation.h"
#include "platform/console.h"
#include "platform/file_system.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  morlix::Console console(stdout);
  morlix::DiskFileSystem files;
  return morlix::run_compiler(args, console, files);
}
