// morlixrun's command line: plays a compiled game, or tests it against a
// walkthrough. morlixrun's main and `morlix run` / `morlix test` run it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "datafile/file_bytes.h"
#include "frontend/run_symbols.h"
#include "frontend/symbol_file.h"
#include "platform/file_reader.h"
#include "runtime/file_storage.h"
#include "runtime/session.h"
#include "runtime/walkthrough.h"
#include "terminal.h"

namespace {

using namespace morlix::runtime;
using morlix::morlixrun::InterruptGuard;
using morlix::morlixrun::LineReader;
using morlix::morlixrun::terminal_width;
using morlix::morlixrun::wrap;

// Turns the arguments into an Options record, loads the game, and then takes one of two paths
// through a Session. The test path runs a parsed walkthrough over storage in memory and reports
// the failures. The play path loops: show the text held back in `out`, read a line, feed it to the
// session, take the new text. Settings gather in Options::session and must be filled in before the
// Session is built from them. What they point to, the storage and the symbol places, is declared
// before the Session and so outlives it.
constexpr const char* kVersion = "morlixrun version 1.2";

constexpr const char* kUsage =
    "usage: morlixrun [OPTION]... GAME.dat\n"
    "Plays a game compiled by morlixc.\n"
    "\n"
    "  --test WALKTHROUGH  play the walkthrough and report every step whose text is\n"
    "                      not the expected one; exit 1 if any fails\n"
    "  --stop-at-first     with --test, play no step after the first that fails\n"
    "  --script FILE       play the commands in FILE, one a line, and print the transcript\n"
    "  --transcript FILE   also write everything played to FILE\n"
    "  --seed N            start the random numbers from N, so that rand repeats\n"
    "  --width N           wrap the game's text at N columns (0: do not wrap)\n"
    "  --budget N          stop a turn with a run-time error after N instructions\n"
    "  --trace             name every routine the game enters on standard error\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "While playing, \"undo\" takes back the last command and Ctrl-C stops a game\n"
    "caught in a loop. Saved games are files, named when the game asks.\n"
    "Exit status: 0 played or passed, 1 a walkthrough step failed or the game\n"
    "could not be loaded, 2 a wrong command line.\n";

struct Options {
  std::string game;
  std::string test;
  std::string script;
  std::string transcript;
  bool stop_at_first = false;
  bool width_given = false;
  SessionOptions session;
};

// A walkthrough longer than this is refused unread: it is a file an author
// writes, and the longest game's would be a small fraction of it.
constexpr uint64_t kMaxWalkthrough = 64 << 20;

// Why the transcript must not be written to `name`: it is one of the files
// this run reads (the game, its symbol file, the walkthrough, the script,
// standard input), which opening it would empty. Empty when it may.
std::string transcript_refusal(const std::string& name, const Options& o) {
  const std::optional<morlix::FileId> transcript = morlix::identify_path(name);
  if (!transcript) return "";
  const std::pair<const char*, std::string> inputs[] = {
      {"the game", o.game},
      {"the game's symbol file", morlix::frontend::symbol_file_name(o.game)},
      {"the walkthrough", o.test},
      {"the script", o.script}};
  for (const auto& [what, input] : inputs)
    if (!input.empty() && morlix::same_file(transcript, morlix::identify_path(input)))
      return std::string("it is ") + what + " (" + input + ")";
  if (morlix::same_file(transcript, morlix::identify_descriptor(0))) return "it is standard input";
  return "";
}

// Takes the whole of `text` or nothing: "12" gives 12, while "" (nothing consumed), "12x" (text
// left over) and a number past 64 bits (errno is set) are refused. The test for a leading '-' is
// needed because strtoull accepts "-1" and wraps it to the largest value. `value` changes only on
// success.
bool parse_number(const char* text, uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno || end == text || *end || text[0] == '-') return false;
  value = v;
  return true;
}

int usage_error(const std::string& message) {
  std::fprintf(stderr, "morlixrun: %s\nTry 'morlixrun --help'.\n", message.c_str());
  return 2;
}

// For "  undo \r" the first kept character is at 2 and the last at 5, so 5 - 2 + 1 = 4 characters
// remain. All-blank text returns early, since there is no first character to count from.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 character pass through
// unchanged.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The default also serves a finished game, where the player may still type "undo".
const char* prompt_for(Waiting w) {
  switch (w) {
    case Waiting::kYesOrNo:
      return "(yes or no) ";
    case Waiting::kSaveName:
      return "Save to file: ";
    case Waiting::kRestoreName:
      return "Restore from file: ";
    default:
      return "> ";
  }
}

}  // namespace

int morlix::morlixrun::run(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    auto number = [&](uint64_t& into) { return i + 1 < argc && parse_number(argv[++i], into); };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::puts(kVersion);
      return 0;
    } else if (a == "--test") {
      if (!value(o.test)) return usage_error("--test needs a walkthrough file");
    } else if (a == "--stop-at-first") {
      o.stop_at_first = true;
    } else if (a == "--script") {
      if (!value(o.script)) return usage_error("--script needs a file");
    } else if (a == "--transcript") {
      if (!value(o.transcript)) return usage_error("--transcript needs a file");
    } else if (a == "--seed") {
      uint64_t n;
      if (!number(n)) return usage_error("--seed needs a number");
      o.session.seed = n;
    } else if (a == "--width") {
      uint64_t n;
      if (!number(n) || n > 10000) return usage_error("--width needs a number of columns");
      o.session.width = int(n);
      o.width_given = true;
    } else if (a == "--trace") {
      o.session.trace = [](const std::string& line) {
        std::fprintf(stderr, "[trace] %s\n", line.c_str());
      };
    } else if (a == "--budget") {
      uint64_t n;
      if (!number(n) || n == 0) return usage_error("--budget needs a positive number");
      o.session.instruction_budget = n;
    } else if (a.starts_with("-") && a != "-") {
      return usage_error("unknown option " + a);
    } else if (o.game.empty()) {
      o.game = a;
    } else {
      return usage_error("more than one game named");
    }
  }
  if (o.game.empty()) return usage_error("no game named");
  if (!o.test.empty() && !o.script.empty())
    return usage_error("--test and --script exclude each other");
  if (o.stop_at_first && o.test.empty()) return usage_error("--stop-at-first needs --test");

  std::vector<uint8_t> bytes;
  std::string problem;
  if (!read_data_file_bytes(o.game, bytes, problem)) {
    std::fprintf(stderr, "morlixrun: %s\n", problem.c_str());
    return 1;
  }
  LoadResult loaded = load_game(std::move(bytes));
  if (!loaded.game) {
    std::fprintf(stderr, "morlixrun: %s is not a game this interpreter can run:\n", o.game.c_str());
    for (const std::string& e : loaded.errors)
      std::fprintf(stderr, "  %s\n", e.c_str());
    return 1;
  }
  // The symbol file of the build, when there is one, names the routine and
  // the source line of a run-time error; it is read when one is named.
  morlix::frontend::LazySymbolPlaces places(o.game, [](const std::string& why) {
    std::fprintf(stderr, "morlixrun: %s\n", morlix::frontend::escape_controls(why).c_str());
  });
  o.session.symbols = &places;

  std::FILE* transcript = nullptr;
  if (!o.transcript.empty()) {
    if (const std::string why = transcript_refusal(o.transcript, o); !why.empty()) {
      std::fprintf(stderr, "morlixrun: won't write the transcript to %s: %s\n",
                   o.transcript.c_str(), why.c_str());
      return 1;
    }
    transcript = std::fopen(o.transcript.c_str(), "w");
    if (!transcript) {
      std::fprintf(stderr, "morlixrun: can't write %s: %s\n", o.transcript.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  auto record = [&](const std::string& text) {
    if (transcript) std::fputs(text.c_str(), transcript);
  };

  if (!o.test.empty()) {
    std::string text;
    if (const morlix::FileRead read = morlix::read_regular_file(o.test, kMaxWalkthrough, text);
        !read.ok()) {
      std::fprintf(stderr, "morlixrun: %s\n", read.problem.c_str());
      return 1;
    }
    Walkthrough w = parse_walkthrough(text);
    for (const std::string& e : w.errors)
      std::fprintf(stderr, "%s:%s\n", o.test.c_str(), e.c_str() + 5);  // after "line "
    if (!w.errors.empty()) return 1;
    // Nothing to play and nothing to check passes nothing: an empty or
    // emptied file is a mistake, not a test.
    if (w.steps.size() <= 1 && w.steps[0].whole.empty() && w.steps[0].expectations.empty()) {
      std::fprintf(stderr, "%s: no steps: the walkthrough holds no command and no expected text\n",
                   o.test.c_str());
      return 1;
    }
    MemoryStorage storage;  // a walkthrough's saved games stay in memory
    o.session.storage = &storage;
    if (!o.session.seed) o.session.seed = 0;
    Session session(loaded.game, o.session);
    WalkthroughResult r = run_walkthrough(session, w, o.stop_at_first);
    record(r.transcript);
    if (transcript) std::fclose(transcript);
    for (const StepFailure& f : r.failures) {
      std::printf("%s:%d: %s\n  expected %s  got:\n", o.test.c_str(), f.line,
                  f.command.empty() ? "(the opening text)" : ("> " + f.command).c_str(),
                  f.expected.c_str());
      std::string got = normalize_text(f.actual);
      if (got.empty()) std::printf("    (nothing)\n");
      std::istringstream lines(got);
      for (std::string l; std::getline(lines, l);)
        std::printf("    %s\n", l.c_str());
    }
    std::printf("%s: %d steps, %zu failed\n", o.test.c_str(), r.steps - 1, r.failures.size());
    // Once a step has failed, the game is not where the walkthrough
    // expects it: what fails later may only follow from the first.
    const int first = r.failures.empty() ? 0 : r.failures.front().line;
    if (r.steps_left > 0)
      std::printf("%s: stopped at the first failure (line %d); %d later steps not played\n",
                  o.test.c_str(), first, r.steps_left);
    else if (r.failures.size() > 1 && r.steps_after_failure > 0)
      std::printf(
          "%s: later failures may follow from the first one (line %d); fix it first, or "
          "--stop-at-first to stop there\n",
          o.test.c_str(), first);
    return r.passed() ? 0 : 1;
  }

  // A script, like standard input, is read a line at a time, each line cut
  // as it is read: it may be a pipe (/dev/stdin) or a device.
  int script_fd = 0;
  if (!o.script.empty()) {
    morlix::FileRead opened;
    script_fd = morlix::open_stream_file(o.script, opened);
    if (script_fd < 0) {
      std::fprintf(stderr, "morlixrun: %s\n", opened.problem.c_str());
      return 1;
    }
  }
  LineReader reader(script_fd, !o.script.empty());
  // At a terminal the text wraps to its width, unless --width said otherwise.
  bool follow_width = reader.interactive() && !o.width_given;
  if (follow_width) o.session.width = terminal_width();

  FileStorage storage;
  o.session.storage = &storage;
  Session session(loaded.game, o.session);
  InterruptGuard guard(session);
  guard.running(true);
  session.start();
  guard.running(false);

  // Prompts are shown only where someone types, or echoed in a script's
  // transcript; piped input gets the game's text alone.
  bool prompts = reader.interactive() || !o.script.empty();
  std::string out = session.take_output();
  record(out);
  bool ended_hint = false;
  for (;;) {
    if (session.finished()) {
      // At a terminal the player may still take the last move back. The
      // last move's text (the winning message) is shown either way.
      if (!reader.interactive() || ended_hint) {
        std::fputs(out.c_str(), stdout);
        break;
      }
      std::string hint = wrap(
          "[The game has ended. Type \"undo\" to take back the last move, or press Enter to "
          "leave.]\n",
          o.session.width);
      record(hint);
      out += hint;
      ended_hint = true;
    }
    std::string prompt = prompts ? prompt_for(session.waiting()) : "";
    if (reader.interactive()) {
      // libedit draws the prompt itself: the game's unfinished last line
      // ("Are you sure? ") goes in front of it, so that editing keeps it.
      size_t end = out.rfind('\n');
      std::string head = end == std::string::npos ? std::string() : out.substr(0, end + 1);
      prompt = out.substr(head.size()) + prompt;
      out = std::move(head);
    }
    std::fputs(out.c_str(), stdout);
    std::optional<std::string> line =
        reader.read(prompt, session.waiting() == Waiting::kSaveName ||
                                session.waiting() == Waiting::kRestoreName);
    if (!line) {
      // End of input ends the game, on a fresh line at a terminal.
      if (reader.interactive()) std::fputs("\n", stdout);
      break;
    }
    record(prompt_for(session.waiting()) + *line + "\n");
    if (session.finished() && lower(trim(*line)) != Session::kUndoCommand) break;
    if (InterruptGuard::width_changed() && follow_width) {
      o.session.width = terminal_width();
      session.set_width(o.session.width);
    }
    guard.running(true);
    session.feed(*line);
    // The terminal echoed "^C" where the game's text was to go on.
    bool interrupted = guard.running(false);
    out = session.take_output();
    if (interrupted) out.insert(out.begin(), '\n');
    record(out);
    if (!session.finished()) ended_hint = false;
  }
  std::fflush(stdout);
  if (transcript) std::fclose(transcript);
  if (script_fd > 0) ::close(script_fd);
  return 0;
}
