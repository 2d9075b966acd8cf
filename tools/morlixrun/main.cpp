// morlixrun: plays a compiled game, or tests it against a walkthrough.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "runtime/file_storage.h"
#include "runtime/session.h"
#include "runtime/walkthrough.h"

namespace {

using namespace morlix::runtime;

constexpr const char* kVersion = "morlixrun version 1.2";

constexpr const char* kUsage =
    "usage: morlixrun [OPTION]... GAME.dat\n"
    "Plays a game compiled by morlixc.\n"
    "\n"
    "  --test WALKTHROUGH  play the walkthrough and report every step whose text is\n"
    "                      not the expected one; exit 1 if any fails\n"
    "  --script FILE       play the commands in FILE, one a line, and print the transcript\n"
    "  --transcript FILE   also write everything played to FILE\n"
    "  --seed N            start the random numbers from N, so that rand repeats\n"
    "  --width N           wrap the game's text at N columns (0: do not wrap)\n"
    "  --budget N          stop a turn with a run-time error after N instructions\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "While playing, \"undo\" takes back the last command. Saved games are files,\n"
    "named when the game asks. Exit status: 0 played or passed, 1 a walkthrough\n"
    "step failed or the game could not be loaded, 2 a wrong command line.\n";

struct Options {
  std::string game;
  std::string test;
  std::string script;
  std::string transcript;
  SessionOptions session;
};

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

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

const char* prompt(Waiting w) {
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

int main(int argc, char** argv) {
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

  std::string bytes;
  if (!read_file(o.game, bytes)) {
    std::fprintf(stderr, "morlixrun: can't read %s: %s\n", o.game.c_str(), std::strerror(errno));
    return 1;
  }
  LoadResult loaded =
      load_game(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!loaded.game) {
    std::fprintf(stderr, "morlixrun: %s is not a game this interpreter can run:\n", o.game.c_str());
    for (const std::string& e : loaded.errors)
      std::fprintf(stderr, "  %s\n", e.c_str());
    return 1;
  }

  std::FILE* transcript = nullptr;
  if (!o.transcript.empty()) {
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
    if (!read_file(o.test, text)) {
      std::fprintf(stderr, "morlixrun: can't read %s: %s\n", o.test.c_str(), std::strerror(errno));
      return 1;
    }
    Walkthrough w = parse_walkthrough(text);
    for (const std::string& e : w.errors)
      std::fprintf(stderr, "%s:%s\n", o.test.c_str(), e.c_str() + 4);
    if (!w.errors.empty()) return 1;
    MemoryStorage storage;  // a walkthrough's saved games stay in memory
    o.session.storage = &storage;
    if (!o.session.seed) o.session.seed = 0;
    Session session(loaded.game, o.session);
    WalkthroughResult r = run_walkthrough(session, w);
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
    return r.passed() ? 0 : 1;
  }

  FileStorage storage;
  o.session.storage = &storage;
  Session session(loaded.game, o.session);
  session.start();
  std::string out = session.take_output();
  std::fputs(out.c_str(), stdout);
  record(out);

  std::ifstream script_file;
  std::istream* in = &std::cin;
  bool echo = false;
  if (!o.script.empty()) {
    script_file.open(o.script, std::ios::binary);
    if (!script_file) {
      std::fprintf(stderr, "morlixrun: can't read %s: %s\n", o.script.c_str(),
                   std::strerror(errno));
      return 1;
    }
    in = &script_file;
    echo = true;
  }
  bool interactive = !echo && isatty(STDIN_FILENO);
  std::string line;
  while (!session.finished()) {
    const char* p = prompt(session.waiting());
    if (interactive) std::fputs(p, stdout);
    std::fflush(stdout);
    if (!std::getline(*in, line)) {
      if (interactive) std::fputs("\n", stdout);
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (echo) std::printf("%s%s\n", p, line.c_str());
    record(p + line + "\n");
    session.feed(line);
    out = session.take_output();
    std::fputs(out.c_str(), stdout);
    record(out);
  }
  if (transcript) std::fclose(transcript);
  return 0;
}
