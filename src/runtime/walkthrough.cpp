/*
 * Reads a game's expected play from text and plays it against a session. parse_walkthrough turns
 * the text into steps, each a command with the checks that follow it, compiling patterns on the
 * way and noting unreadable lines as errors. run_walkthrough then feeds the commands in order,
 * takes the printed text after each and records every check that fails. Both sides of a whole-text
 * comparison go through normalize_text, while the other text checks look at the output as printed.
 */
#include "runtime/walkthrough.h"

#include <re2/re2.h>

#include "datafile/reader.h"

namespace morlix::runtime {

namespace {

// A pattern as RE2 reads it: ^ and $ at the ends of each line, bytes as
// they are (the game's text need not be UTF-8), and a bound on the memory
// one pattern may take. Matching takes time linear in the text and never
// recurses per character, so a long line cannot overflow the stack.
std::shared_ptr<const re2::RE2> compile_pattern(const std::string& pattern) {
  re2::RE2::Options options;
  options.set_encoding(re2::RE2::Options::EncodingLatin1);
  // A bad pattern is not logged here; parse_walkthrough asks ok() and reports error() with the
  // line number.
  options.set_log_errors(false);
  options.set_max_mem(8 << 20);
  return std::make_shared<const re2::RE2>("(?m)" + pattern, options);
}

// Splits at '\n' and drops one '\r' before it, so files with either line ending read alike. The
// piece after a final newline is not a line: "a\n\n" gives "a" and "", and empty text gives no
// lines.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string indent(std::string_view text) {
  std::string out;
  for (const std::string& l : lines_of(text))
    out += "    " + l + "\n";
  return out.empty() ? "    (nothing)\n" : out;
}

}  // namespace

std::string normalize_text(std::string_view text) {
  std::vector<std::string> lines = lines_of(text);
  // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // line is erased and the loops below see it as empty.
  for (std::string& l : lines)
    l.erase(l.find_last_not_of(" \t") + 1);
  size_t b = 0, e = lines.size();
  while (b < e && lines[b].empty())
    ++b;
  while (e > b && lines[e - 1].empty())
    --e;
  std::string out;
  for (size_t i = b; i < e; ++i)
    out += lines[i] + (i + 1 < e ? "\n" : "");
  return out;
}

Walkthrough parse_walkthrough(std::string_view text) {
  Walkthrough w;
  // The opening step exists before any line is read, so checks ahead of the first command have a
  // step to go to.
  w.steps.emplace_back();
  int n = 0;
  for (const std::string& line : lines_of(text)) {
    ++n;
    // Fetched anew for each line, because push_back on the steps may move them.
    WalkthroughStep& step = w.steps.back();
    // Skips blanks after the marker but keeps trailing ones: "~  key " looks for "key ".
    auto rest = [&](size_t from) {
      size_t b = line.find_first_not_of(' ', from);
      return b == std::string::npos ? std::string() : line.substr(b);
    };
    if (line.starts_with("#")) continue;
    if (line.starts_with(">")) {
      WalkthroughStep next;
      next.line = n;
      next.command = rest(1);
      w.steps.push_back(std::move(next));
    } else if (line.starts_with("~ ") || line == "~") {
      step.expectations.push_back({Expectation::Kind::kFragment, rest(1), n, {}});
    } else if (line.starts_with("! ") || line == "!") {
      step.expectations.push_back({Expectation::Kind::kAbsent, rest(1), n, {}});
    } else if (line.size() >= 2 && line.front() == '/' && line.back() == '/') {
      std::string pattern = line.substr(1, line.size() - 2);
      std::shared_ptr<const re2::RE2> compiled = compile_pattern(pattern);
      if (compiled->ok())
        step.expectations.push_back({Expectation::Kind::kPattern, pattern, n, compiled});
      else
        w.errors.push_back(format("line %d: not a pattern: %s", n, compiled->error().c_str()));
    } else if (line.starts_with("= ")) {
      if (rest(1) == "finished")
        step.expectations.push_back({Expectation::Kind::kFinished, "", n, {}});
      else
        w.errors.push_back(format("line %d: unknown check \"%s\"", n, line.c_str()));
    } else {
      // Lines with no marker land here, as do those starting with a backslash, which loses just
      // that one character: "\\~ x" expects "\~ x".
      if (step.whole.empty()) step.whole_line = n;
      step.whole.push_back(line.starts_with("\\") ? line.substr(1) : line);
    }
  }
  // Blank lines count inside a block of plain text only: a step whose plain
  // lines are all blank (a blank line between steps) expects no whole text.
  for (WalkthroughStep& step : w.steps) {
    while (!step.whole.empty() && step.whole.back().empty())
      step.whole.pop_back();
    size_t first = 0;
    while (first < step.whole.size() && step.whole[first].empty())
      ++first;
    step.whole.erase(step.whole.begin(), step.whole.begin() + long(first));
  }
  return w;
}

// Needs a session not yet started, since step 0 calls start(). A failed check does not stop the
// play, so one step can add several failures. Only the steps are read; walkthrough.errors is left
// to the caller.
WalkthroughResult run_walkthrough(Session& session, const Walkthrough& walkthrough) {
  WalkthroughResult result;
  for (size_t i = 0; i < walkthrough.steps.size(); ++i) {
    const WalkthroughStep& step = walkthrough.steps[i];
    if (i == 0) {
      session.start();
    } else {
      result.transcript += "> " + step.command + "\n";
      session.feed(step.command);
    }
    std::string out = session.take_output();
    result.transcript += out;
    // The newline goes to the transcript alone, keeping the next "> " at the start of a line; the
    // checks still see the text unchanged.
    if (!out.empty() && out.back() != '\n') result.transcript += '\n';
    ++result.steps;
    auto fail = [&](int line, std::string expected) {
      result.failures.push_back({line, step.command, std::move(expected), out});
    };
    if (!step.whole.empty()) {
      std::string expected;
      for (size_t k = 0; k < step.whole.size(); ++k)
        expected += step.whole[k] + (k + 1 < step.whole.size() ? "\n" : "");
      if (normalize_text(expected) != normalize_text(out))
        fail(step.whole_line, "the text:\n" + indent(normalize_text(expected)));
    }
    for (const Expectation& e : step.expectations) {
      switch (e.kind) {
        case Expectation::Kind::kFragment:
          if (out.find(e.text) == std::string::npos)
            fail(e.line, "a text holding:\n" + indent(e.text));
          break;
        case Expectation::Kind::kAbsent:
          if (out.find(e.text) != std::string::npos)
            fail(e.line, "a text without:\n" + indent(e.text));
          break;
        case Expectation::Kind::kPattern:
          // The pattern may match anywhere in the output. The pointer is set for this kind only,
          // and parse_walkthrough stores only patterns that compiled.
          if (!re2::RE2::PartialMatch(out, *e.pattern))
            fail(e.line, "a text matching:\n    /" + e.text + "/\n");
          break;
        case Expectation::Kind::kFinished:
          if (!session.finished()) fail(e.line, "the game to have ended\n");
          break;
      }
    }
  }
  return result;
}

}  // namespace morlix::runtime
