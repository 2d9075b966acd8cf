/*
 * Turns the collector's record of one compilation into the sorted diagnostics the author reads.
 * run() gathers entries in three passes, the structure first, because compiler errors that merely
 * follow from a structural mistake are left out. The helpers before it turn token numbers into
 * places and wording for the messages.
 */
#include "frontend/analysis.h"

#include <algorithm>
#include <tuple>

#include "frontend/analysis_internal.h"

namespace morlix::frontend {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// Goes by the first letter alone, in lower case: "object" gets "an", while an empty noun gets "a".
std::string with_article(std::string_view noun) {
  const bool vowel =
      !noun.empty() && std::string_view("aeiou").find(noun[0]) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

// A token outside the list, such as -1, gives the first file with the line and column left at
// their defaults.
Location Analysis::at(int token) const {
  Location where;
  where.file = c_.files.empty() ? std::string() : c_.files[0];
  if (token < 0 || token >= static_cast<int>(c_.tokens.size())) return where;
  const RawToken t = c_.tokens[token];
  where.file = c_.files[t.file];
  where.line = t.line;
  where.column = t.column;
  where.end_line = t.end_line;
  where.end_column = t.end_column;
  return where;
}

std::string Analysis::describe(int token) const {
  if (token < 0 || token >= static_cast<int>(c_.tokens.size())) return "nothing";
  const RawToken t = c_.tokens[token];
  switch (t.kind) {
    case TOKEN_OPEN:
      return "'('";
    case TOKEN_CLOSE:
      return "')'";
    case TOKEN_STRING:
      return "a string";
    case TOKEN_NUMBER:
      return std::string(c_.text(t));
    case TOKEN_IDENTIFIER:
      return quoted(c_.text(t));
    default:
      return "the end of the input";
  }
}

// A form by its first words, "(thing box": its keyword, and the name after it
// on the same line.
std::string Analysis::head_of(int open) const {
  const int n = static_cast<int>(c_.tokens.size());
  const int next = open + 1;
  if (next >= n || c_.tokens.kind(next) != TOKEN_IDENTIFIER) return "'('";
  std::string head = "(";
  head += c_.text(next);
  const int name = next + 1;
  if (name < n && c_.tokens.kind(name) == TOKEN_IDENTIFIER &&
      c_.tokens[name].line == c_.tokens[next].line &&
      c_.tokens[name].file == c_.tokens[next].file) {
    head += ' ';
    head += c_.text(name);
  }
  return quoted(head);
}

std::vector<Diagnostic> Analysis::run() {
  check_structure();
  report_compiler_errors();
  report_warnings();
  // Entries about the same token keep the order of the passes; those with INT_MAX come last.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  // A file included twice gives its mistakes twice, at the same place: one
  // mistake, one message.
  std::set<std::tuple<Severity, std::string, int, int, std::string>> given;
  std::vector<Diagnostic> out;
  for (Entry& e : entries_) {
    const Diagnostic& d = e.diagnostic;
    // The key leaves out the notes, so of two entries differing only there the first is kept. It
    // copies the strings, which allows the move below.
    if (!given.emplace(d.severity, d.where.file, d.where.line, d.where.column, d.message).second)
      continue;
    out.push_back(std::move(e.diagnostic));
  }
  return out;
}

std::vector<Diagnostic> analyse(const Collector& collected, const Vocabulary* data) {
  return Analysis(collected, data).run();
}

}  // namespace morlix::frontend
