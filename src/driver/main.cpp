// morlixc <file> [ <ofile> ]: compiles <file>.mlx into <ofile>.dat (or
// <file>.dat), printing everything to standard output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/compilation.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int closed = morlix::claim_standard_output();
  morlix::Console console(stdout);
  if (closed != 0) console.set_lost(closed);
  morlix::DiskFileSystem files;
  int status = morlix::run_compiler(args, console, files);

  // Messages that never reached standard output: the data file is finished
  // as usual, but the run must not pass for a success.
  console.flush();
  int lost = console.error();
  if (const int error = morlix::close_standard_output(); lost == 0) lost = error;
  if (lost != 0) {
    morlix::Console errors(stderr);
    errors.write("morlixc: error writing to standard output: ");
    errors.write(std::strerror(lost));
    errors.write('\n');
    if (status == 0) status = 1;
  }
  return status;
}
