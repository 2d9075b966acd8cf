// morlix: the author's command. `morlix SUBCOMMAND [ARGS]`; see commands.h
// and `morlix --help`.
#include <cstdio>
#include <iostream>

#include "commands.h"

namespace morlix::cli {

namespace {

constexpr std::string_view kVersion = "morlix version 1.2\n";

// The order of the rows is the order `morlix --help` prints. The help texts are copied while
// static objects are being initialised, so each must be a constant made from a literal; one
// computed at run time in another source file could still be empty here.
const std::vector<Command> kCommands = {
    {"build", "compile a game into its data file, with located diagnostics", kBuildHelp, run_build},
    {"run", "play a compiled game (morlixrun)", kRunHelp, run_run},
    {"test", "play a walkthrough against a game and report each failing step", kTestHelp, run_test},
    {"dump", "show what a data file holds, with the names of its symbol file", kDumpHelp, run_dump},
    {"lsp", "run the language server for editors, on standard input and output", kLspHelp, run_lsp},
    {"new", "create a folder with a first game that builds, tests and publishes", kNewHelp,
     run_new},
    {"publish", "write a game as one web page that plays in any browser", kPublishHelp,
     run_publish},
};

void print_overview(std::ostream& out) {
  out << "usage: morlix SUBCOMMAND [ARGS]...\n"
         "       morlix help SUBCOMMAND | --help | --version\n\n"
         "The author's command for morlix games.\n\nSubcommands:\n";
  for (const Command& c : commands()) {
    std::string name(c.name);
    // Pads the name to eight columns. resize would also cut a longer name, so names stay under
    // eight characters: "publish", with seven, keeps one space before its summary.
    name.resize(8, ' ');
    out << "    " << name << c.summary << "\n";
  }
  out << "\n'morlix help SUBCOMMAND' describes one of them; 'man morlix' all.\n";
}

// Matches the whole name, case included. The pointer leads into the static table, so it stays
// valid; it is null for an unknown name.
const Command* find_command(std::string_view name) {
  for (const Command& c : commands())
    if (c.name == name) return &c;
  return nullptr;
}

}  // namespace

const std::vector<Command>& commands() {
  return kCommands;
}

// An empty command stands for morlix itself: "morlix: ..." and "Try 'morlix help'.", against
// "morlix new: ..." and "Try 'morlix help new'.".
int usage_error(std::string_view command, std::string_view message) {
  std::cerr << "morlix" << (command.empty() ? "" : " ") << command << ": " << message << "\n"
            << "Try 'morlix help" << (command.empty() ? "" : " ") << command << "'.\n";
  return kUsageError;
}

}  // namespace morlix::cli

int main(int argc, char** argv) {
  using namespace morlix::cli;
  const Args args(argv + 1, argv + argc);
  if (args.empty()) {
    print_overview(std::cerr);
    return kUsageError;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    print_overview(std::cout);
    return 0;
  }
  if (first == "--version") {
    std::cout << kVersion;
    return 0;
  }
  if (first == "help") {
    if (args.size() == 1) {
      print_overview(std::cout);
      return 0;
    }
    const Command* c = find_command(args[1]);
    if (!c) return usage_error("", "no subcommand '" + args[1] + "'");
    std::cout << c->help;
    return 0;
  }
  const Command* c = find_command(first);
  if (!c) return usage_error("", "no subcommand '" + first + "'");
  const Args rest(args.begin() + 1, args.end());
  // Help wins anywhere after the subcommand, before its own parsing: `morlix publish --title
  // --help` prints the help.
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      std::cout << c->help;
      return 0;
    }
  }
  const int status = c->run(rest);
  // Buffered output may fail only when flushed, for instance on a full disk; status 1 then
  // replaces whatever the subcommand returned.
  std::cout.flush();
  return std::cout ? status : 1;
}
