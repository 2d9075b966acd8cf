// morlix lsp: the language server, for editors, on standard input and
// output (src/lsp/).
#include <csignal>
#include <cstdio>
#include <iostream>

#include "commands.h"
#include "lsp/frontend_analyzer.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace morlix::cli {

const std::string_view kLspHelp =
    "usage: morlix lsp [--stdio]\n"
    "\n"
    "Runs the language server: the Language Server Protocol over standard input\n"
    "and output, for an editor to start. It checks every open file as it is typed\n"
    "(a file that another includes as part of that file's game, or the main file\n"
    "a morlix.json names; include files are found as morlix build finds them,\n"
    "the standard library's folder last), and answers go to definition, find\n"
    "references, hover, completion, document and workspace symbols, quick fixes\n"
    "and rename.\n"
    "editors/README.md says how to set up Vim, Neovim and VS Code.\n"
    "\n"
    "  --stdio   standard input and output (the default and only transport)\n"
    "\n"
    "Exit status: 0 after the editor's shutdown and exit, 1 when the input ends\n"
    "without them, 2 for a wrong command line.\n";

int run_lsp(const Args& args) {
  for (const std::string& arg : args) {
    if (arg != "--stdio") return usage_error("lsp", "unknown argument '" + arg + "'");
  }
  // An editor that goes away closes the pipe: the next write fails and the
  // server ends, rather than being killed by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  lsp::FdSource input(0);
  lsp::FrontendAnalyzer analyzer({library_dir()});
  return lsp::run_server(input, 1, analyzer);
}

}  // namespace morlix::cli
