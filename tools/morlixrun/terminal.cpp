#include "terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

// libedit's readline interface; its header needs stdio first.
#include <editline/readline.h>

#include "runtime/parser.h"

namespace morlix::morlixrun {

namespace {

// What the signal handlers may touch: flags, and the machine's atomic stop
// request through Session::interrupt().
runtime::Session* g_session = nullptr;
volatile sig_atomic_t g_running = 0;
volatile sig_atomic_t g_sigint = 0;
volatile sig_atomic_t g_winch = 0;

void on_sigint(int) {
  g_sigint = 1;
  if (g_running && g_session) g_session->interrupt();
}

void on_sigwinch(int) {
  g_winch = 1;
}

void install(int signal, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a Ctrl-C at the prompt must end libedit's read.
  action.sa_flags = 0;
  sigaction(signal, &action, old);
}

struct sigaction g_old_int, g_old_winch;

}  // namespace

LineReader::LineReader(int fd, bool echo)
    : in_(fd, runtime::kMaxLineLength),
      echo_(echo),
      editing_(fd == STDIN_FILENO && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
  if (editing_) {
    using_history();
    stifle_history(500);
    // Completion offers file names, which only a save or restore answer wants:
    // Tab is a plain key unless the prompt asks for a file.
    rl_inhibit_completion = 1;
  }
}

LineReader::~LineReader() {
  if (editing_) clear_history();
}

std::optional<std::string> LineReader::read(const std::string& prompt, bool file_name) {
  std::fflush(stdout);
  if (!editing_) {
    std::fputs(prompt.c_str(), stdout);
    std::optional<std::string> line = in_.next();
    if (!line) return std::nullopt;
    if (echo_) std::printf("%s\n", line->c_str());
    return line;
  }
  rl_inhibit_completion = file_name ? 0 : 1;
  for (;;) {
    g_sigint = 0;
    std::unique_ptr<char, decltype(&std::free)> raw(readline(prompt.c_str()), &std::free);
    if (!raw) {
      if (g_sigint) {
        // Ctrl-C: the line typed so far is dropped, as in a shell.
        std::fputs("\n[Ctrl-D ends the game.]\n", stdout);
        continue;
      }
      return std::nullopt;
    }
    std::string line = raw.get();
    if (line.find_first_not_of(" \t") != std::string::npos && !file_name) add_history(raw.get());
    return line;
  }
}

int terminal_width() {
  struct winsize size {};
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

std::string wrap(const std::string& text, int width) {
  if (width <= 0) return text;
  std::string out;
  size_t line_start = 0;  // where the line being filled starts in `out`
  size_t space = std::string::npos;
  for (char c : text) {
    out += c;
    if (c == '\n') {
      line_start = out.size();
      space = std::string::npos;
      continue;
    }
    if (c == ' ') space = out.size() - 1;
    if (out.size() - line_start > size_t(width) && space != std::string::npos) {
      out[space] = '\n';
      line_start = space + 1;
      space = std::string::npos;
    }
  }
  return out;
}

InterruptGuard::InterruptGuard(runtime::Session& session) {
  g_session = &session;
  install(SIGINT, on_sigint, &g_old_int);
  install(SIGWINCH, on_sigwinch, &g_old_winch);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  g_running = 0;
  g_session = nullptr;
}

bool InterruptGuard::running(bool on) {
  if (on) g_sigint = 0;
  g_running = on ? 1 : 0;
  return !on && g_sigint;
}

bool InterruptGuard::width_changed() {
  if (!g_winch) return false;
  g_winch = 0;
  return true;
}

}  // namespace morlix::morlixrun
