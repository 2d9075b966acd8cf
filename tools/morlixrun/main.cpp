// morlixrun: plays a compiled game, or tests it against a walkthrough (cli.h).
#include "cli.h"

int main(int argc, char** argv) {
  return morlix::morlixrun::run(argc, argv);
}
