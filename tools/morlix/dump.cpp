// morlix dump: morlixdump's command line, under this command's name.
#include <iostream>

#include "commands.h"
#include "dump.h"

namespace morlix::cli {

const std::string_view kDumpHelp = R"(usage: morlix dump [--section NAME]... [--json] GAME.dat
       morlix dump --check [--json] GAME.dat

Does what morlixdump does (see 'morlixdump --help' for the output and the
JSON shape).
)";

int run_dump(const Args& args) {
  return dump::run(args, std::cout, std::cerr);
}

}  // namespace morlix::cli
