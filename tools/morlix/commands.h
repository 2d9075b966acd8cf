// The subcommands of `morlix`. Each is a function over its arguments (those
// after the subcommand's name) that returns the exit status; the table in
// main.cpp names them, with the help text `morlix help NAME` prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morlix::cli {

using Args = std::vector<std::string>;

struct Command {
  std::string_view name;
  std::string_view summary;  // one line, for `morlix --help`
  std::string_view help;     // the whole text, for `morlix help NAME`
  int (*run)(const Args& args);
};

// Every subcommand, in the order `morlix --help` lists them.
const std::vector<Command>& commands();

int run_build(const Args& args);
int run_run(const Args& args);
int run_test(const Args& args);
int run_dump(const Args& args);
int run_lsp(const Args& args);
int run_new(const Args& args);
int run_publish(const Args& args);
extern const std::string_view kBuildHelp;
extern const std::string_view kRunHelp;
extern const std::string_view kTestHelp;
extern const std::string_view kDumpHelp;
extern const std::string_view kLspHelp;
extern const std::string_view kNewHelp;
extern const std::string_view kPublishHelp;

// The standard library's folder, searched after the -I directories: the one
// installed beside the program (PREFIX/share/morlix), or else the source
// tree it was built from. Either holds lib/morlix.mlx.
std::string library_dir();

// Exit status for a wrong command line.
inline constexpr int kUsageError = 2;

// "morlix: MESSAGE" and a pointer to the help, on standard error.
int usage_error(std::string_view command, std::string_view message);

}  // namespace morlix::cli
