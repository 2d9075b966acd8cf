// morlix run and morlix test: morlixrun's command line (tools/morlixrun/cli.h),
// the same code under this command's name.
#include <vector>

#include "cli.h"
#include "commands.h"

namespace morlix::cli {

const std::string_view kRunHelp = R"(usage: morlix run [OPTION]... GAME.dat

Plays a compiled game at the terminal: what morlixrun does, with the same
options (see 'morlixrun --help' and docs/runtime.md):

  --script FILE       play the commands in FILE, one a line, and print the transcript
  --transcript FILE   also write everything played to FILE
  --seed N            start the random numbers from N, so that rand repeats
  --width N           wrap the game's text at N columns (0: do not wrap)
  --budget N          stop a turn with a run-time error after N instructions
)";

const std::string_view kTestHelp = R"(usage: morlix test [OPTION]... WALKTHROUGH GAME.dat

Plays the walkthrough against the game and reports every step whose text is
not the expected one: what 'morlixrun --test WALKTHROUGH GAME.dat' does,
with morlixrun's other options. Once a step has failed, the steps after it
are still played, but the report says that their failures may follow from
the first one:

  --stop-at-first     play no step after the first that fails

Exit status 0 when every step passed, 1 when one failed or the game could
not be loaded, 2 for a wrong command line.
)";

namespace {

// Rebuilds the arguments as a C-style argv, since morlixrun::run takes one. The strings in owned
// back the pointers in argv, so owned must stay alive and unchanged until the call returns.
int run_morlixrun(const Args& args) {
  std::vector<std::string> owned;
  // Fills the argv[0] slot: run starts parsing at index 1, so without it the first real argument
  // would be skipped.
  owned.emplace_back("morlixrun");
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned)
    argv.push_back(a.data());
  // The closing null follows main's convention and is left out of the count, which comes from
  // owned.
  argv.push_back(nullptr);
  return morlixrun::run(static_cast<int>(owned.size()), argv.data());
}

}  // namespace

// Arguments pass through unchanged, so --test works here too.
int run_run(const Args& args) {
  return run_morlixrun(args);
}

// Moves the walkthrough behind a leading --test: "--seed 5 walk.txt game.dat" becomes "--test
// walk.txt --seed 5 game.dat".
int run_test(const Args& args) {
  // The first argument that is not an option, nor an option's value, is the
  // walkthrough.
  static const std::vector<std::string_view> with_value = {"--script", "--transcript", "--seed",
                                                           "--width", "--budget"};
  Args rest;
  std::string walkthrough;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool takes_value = false;
    for (std::string_view option : with_value)
      takes_value |= a == option;
    // An option that comes last has no value to take; it is passed on alone, and run reports what
    // it needs.
    if (takes_value && i + 1 < args.size()) {
      rest.push_back(a);
      rest.push_back(args[++i]);
    } else if (walkthrough.empty() && !a.starts_with("-")) {
      walkthrough = a;
    } else {
      rest.push_back(a);
    }
  }
  // A lone file name counts as the walkthrough, so run then answers "no game named".
  if (walkthrough.empty()) return usage_error("test", "no walkthrough named");
  Args full = {"--test", walkthrough};
  full.insert(full.end(), rest.begin(), rest.end());
  return run_morlixrun(full);
}

}  // namespace morlix::cli
