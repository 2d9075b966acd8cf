// Runs a shell command line for the tests of the programs: what it leaves on
// the pipe (standard output, and whatever the line redirects there) and its
// exit status (-1 when it did not exit).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace morlix::test {

struct CommandResult {
  std::string out;
  int status = -1;
};

inline CommandResult run_command(const std::string& line) {
  CommandResult result;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace morlix::test
