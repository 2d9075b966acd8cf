// The analysis of one compilation, shared by the files that do its jobs:
// structure.cpp (parentheses and strings), messages.cpp (the compiler's
// errors made specific), warnings.cpp; analysis.cpp puts them in order.
#pragma once

#include <climits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/analysis.h"

namespace morlix::frontend {

std::string quoted(std::string_view text);
std::string with_article(std::string_view noun);

// The words of the language that "did you mean" chooses from.
extern const std::vector<std::string> kStatementKeywords, kObjectClauses, kActionClauses,
    kDefaultClauses, kModes, kSpecialForms;

class Analysis {
 public:
  Analysis(const Collector& c, const Vocabulary* data) : c_(c), data_(data) {}

  std::vector<Diagnostic> run();

 private:
  struct Entry {
    int order;  // the token it is about, for sorting; INT_MAX at the end
    Diagnostic diagnostic;
  };

  Location at(int token) const;
  std::string describe(int token) const;
  int statement_of(int token) const {
    return token >= 0 && token < static_cast<int>(statement_.size()) ? statement_[token] : -1;
  }
  void add(int order, Diagnostic d) { entries_.push_back({order, std::move(d)}); }
  Diagnostic error(int token, std::string message) const {
    Diagnostic d;
    d.severity = Severity::kError;
    d.where = at(token);
    d.message = std::move(message);
    return d;
  }
  Diagnostic warning(int token, std::string_view name, std::string message) const {
    Diagnostic d = error(token, std::move(message));
    d.severity = Severity::kWarning;
    d.warning = std::string(name);
    return d;
  }
  Note note(int token, std::string message) const { return Note{at(token), std::move(message)}; }
  bool same_place(int a, int b) const {
    if (a < 0 || b < 0) return false;
    const RawToken x = c_.tokens[a], y = c_.tokens[b];
    return x.file == y.file && x.line == y.line && x.column == y.column;
  }
  std::string head_of(int open) const;

  void check_structure();
  // A mistake found in the structure: the compiler's errors about tokens
  // from `sync` on follow from it.
  void structural(int order, Diagnostic d, int sync);
  void report_unclosed(int statement_open, int next);
  bool statement_head(int open) const;
  int more_follows(int close) const;
  int runaway_string() const;
  // Whether the compiler reported an error about a token in [first, last].
  bool erred_in(int first, int last) const;
  // The bytes of a file from line:column to end_line:end_column.
  std::string_view source_span(int file, int line, int column, int end_line, int end_column) const;
  bool names_routine(std::string_view name) const;
  void report_compiler_errors();
  void report_fatal(const RawError& e);
  bool rewrite(const RawError& e, Diagnostic& d);
  void report_clash(const RawError& e, std::string_view wanted, Diagnostic& d);
  void report_undefined(const std::string& name, Diagnostic& d);
  void report_warnings();

  // What a name first was: its first definition of its own, or else the use
  // that made it. -1 when not found.
  int first_definition(const std::string& name) const;
  int creating_use(const std::string& name) const;
  std::vector<std::string> known_names() const;
  std::vector<std::string> routine_names() const;

  const Collector& c_;
  const Vocabulary* data_;
  std::vector<int> statement_;  // per token: the "(" of its top-level statement, or -1
  int sync_ = INT_MAX;          // compiler errors about tokens from here on follow from a
                                // mistake already reported
  std::vector<Entry> entries_;
  std::vector<int> errors_before_;  // per token: the located errors about tokens before it
  mutable std::vector<int> stray_close_after_;  // more_follows's findings, by token
  mutable std::optional<std::set<std::string>> routines_named_;
  mutable std::map<int, std::vector<size_t>> line_starts_;  // by file
  std::set<std::string> clashed_;                           // names a clash was reported for
  int relocated_ = -1;  // the token an error found at the end was placed at
  // What "did you mean" chooses from, built at the first look-up.
  std::optional<NameIndex> known_, routines_;
};

}  // namespace morlix::frontend
