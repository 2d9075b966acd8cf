// morlixdump FILE.dat: see dump.h and --help.
#include <iostream>
#include <string>
#include <vector>

#include "dump.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = morlix::dump::run(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : 1;
}
