#include "frontend/analysis.h"

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_set>

#include "codegen/opcodes.h"
#include "datafile/format.h"
#include "frontend/source_files.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix::frontend {

namespace {

// The words a statement, a clause or a mode may begin with: what "did you
// mean" chooses from.
const std::vector<std::string> kStatementKeywords = {
    "adventure", "adjective", "preposition", "conjunction", "article", "synonym",
    "define",    "variable",  "default",     "property",    "init",    "update",
    "before",    "after",     "error",       "action",      "object"};
const std::vector<std::string> kObjectClauses = {"noun", "adjective", "property", "class-property",
                                                 "method"};
const std::vector<std::string> kActionClauses = {"actor",       "verb", "direct-object",
                                                 "preposition", "code", "indirect-object"};
const std::vector<std::string> kDefaultClauses = {"actor", "direct-object", "indirect-object"};
const std::vector<std::string> kModes = {"required", "forbidden", "optional"};
const std::vector<std::string> kSpecialForms = {"cond",  "and",  "or",     "if",   "while",
                                                "progn", "setq", "return", "send", "send-super"};

// "a", "a and b", "a, b and c", each quoted.
std::string folder_list(const std::vector<std::string>& folders) {
  std::string list;
  for (size_t i = 0; i < folders.size(); ++i) {
    if (i > 0) list += i + 1 == folders.size() ? " and " : ", ";
    list += "\"" + folders[i] + "\"";
  }
  return list.empty() ? "no folder" : list;
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Optimal string alignment distance (edits, with a swap of two neighbours
// counted as one) when it is at most `bound`, else bound + 1. Only the cells
// within `bound` of the diagonal can stay under it, so only they are worked
// out.
size_t edit_distance(std::string_view a, std::string_view b, size_t bound) {
  const size_t n = a.size(), m = b.size(), over = bound + 1;
  if ((n > m ? n - m : m - n) > bound) return over;
  // Three rows are all the swap needs: this one, the one before and the one
  // before that.
  const size_t width = m + 1;
  thread_local std::vector<size_t> rows;
  rows.assign(3 * width, over);
  size_t* before2 = rows.data();
  size_t* before = before2 + width;
  size_t* row = before + width;
  for (size_t j = 0; j <= std::min(m, bound); ++j)
    before[j] = j;
  size_t before_least = 0;
  for (size_t i = 1; i <= n; ++i) {
    std::fill(row, row + width, over);
    row[0] = std::min(i, over);
    size_t least = row[0];
    const size_t first = i > bound ? i - bound : 1, last = std::min(m, i + bound);
    for (size_t j = first; j <= last; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      size_t d = std::min({before[j] + 1, row[j - 1] + 1, before[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d = std::min(d, before2[j - 2] + 1);
      row[j] = std::min(d, over);
      least = std::min(least, row[j]);
    }
    // Two rows past the bound: no later row (a swap reaches back two) can
    // come back under it.
    if (least > bound && before_least > bound) return over;
    before_least = least;
    std::swap(before2, before);
    std::swap(before, row);
  }
  return before[m];
}

// How far a word may be from a name for "did you mean" to offer it.
size_t distance_limit(size_t length) {
  return length <= 3 ? 1 : length <= 6 ? 2 : 3;
}
constexpr size_t kMaxDistance = 3;

// Every string that deleting up to `deletions` characters of `word` leaves,
// by its hash, with the fewest deletions that leave it.
std::vector<std::pair<size_t, size_t>> deletions_of(std::string_view word, size_t deletions) {
  std::vector<std::pair<size_t, size_t>> out;  // (hash, deletions)
  std::string text(word);
  auto walk = [&](auto& self, size_t from, size_t done) -> void {
    out.emplace_back(std::hash<std::string_view>{}(text), done);
    if (done == deletions) return;
    for (size_t i = from; i < text.size(); ++i) {
      const char removed = text[i];
      text.erase(i, 1);
      self(self, i, done + 1);
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(i), removed);
    }
  };
  walk(walk, 0, 0);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(),
                        [](const auto& x, const auto& y) { return x.first == y.first; }),
            out.end());
  return out;
}

}  // namespace

// Two words within distance k of each other leave a common string once at
// most k characters are deleted from each (a swap of neighbours is one
// deletion on each side). So every name is filed under what its deletions
// leave, by how many deletions leave it, and a word's own deletions find the
// names close to it: those met with at most one deletion on each side
// include every name at distance 1, at most two every name at distance 2,
// and so on. The distance is computed for the names met alone, the nearest
// first, and a look-up costs about the same however many names there are.
// Names too long to file cheaply are compared one by one; there are few.
NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {
  if (names_.size() < kIndexFrom) return;
  seen_.assign(names_.size(), 0);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i].size() > kLongName) {
      long_.push_back(static_cast<int>(i));
      continue;
    }
    for (const auto& [hash, deleted] : deletions_of(names_[i], kMaxDistance))
      filed_[deleted][hash].push_back(static_cast<int>(i));
  }
}

std::string NameIndex::closest(std::string_view word) const {
  const size_t limit = distance_limit(word.size());
  size_t best_distance = limit + 1;
  int best = -1;
  // Of the closest names, the earliest in the list.
  auto consider = [&](int i) {
    const std::string& name = names_[i];
    if (name == word) return;
    const size_t d = edit_distance(word, name, std::min(limit, best_distance));
    if (d < best_distance || (d == best_distance && i < best)) {
      best_distance = d;
      best = i;
    }
  };
  if (names_.size() < kIndexFrom) {
    for (size_t i = 0; i < names_.size(); ++i)
      consider(static_cast<int>(i));
    return best < 0 ? std::string() : names_[best];
  }
  ++stamp_;  // each name is considered once per look-up
  auto take = [&](int i) {
    if (seen_[i] == stamp_) return;
    seen_[i] = stamp_;
    consider(i);
  };
  for (int i : long_)
    take(i);
  if (word.size() > kLongName + limit) return best < 0 ? std::string() : names_[best];
  const auto own = deletions_of(word, limit);
  // Once a name at distance d is found, every name as close has been met.
  for (size_t reach = 1; reach <= limit && best_distance >= reach; ++reach) {
    // The pairs of deletion counts not met at a shorter reach.
    for (const auto& [hash, deleted] : own) {
      if (deleted > reach) continue;
      for (size_t theirs = 0; theirs <= reach; ++theirs) {
        if (reach > 1 && std::max(deleted, theirs) < reach) continue;
        const auto& filed = filed_[theirs];
        if (auto it = filed.find(hash); it != filed.end())
          for (int i : it->second)
            take(i);
      }
    }
  }
  return best < 0 ? std::string() : names_[best];
}

namespace {

// The name in "Object NAME is undefined", or empty for another message.
std::string undefined_object(std::string_view message) {
  constexpr std::string_view kStart = "Object ", kEnd = " is undefined";
  if (message.size() <= kStart.size() + kEnd.size() || !message.starts_with(kStart) ||
      !message.ends_with(kEnd))
    return {};
  return std::string(message.substr(kStart.size(), message.size() - kStart.size() - kEnd.size()));
}

std::string with_article(std::string_view noun) {
  const bool vowel =
      !noun.empty() && std::string_view("aeiou").find(noun[0]) != std::string_view::npos;
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

class Analysis {
 public:
  Analysis(const Collector& c, const DataFile* data) : c_(c), data_(data) {}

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
    const RawToken &x = c_.tokens[a], &y = c_.tokens[b];
    return x.file == y.file && x.line == y.line && x.column == y.column;
  }
  std::string head_of(int open) const;

  void check_structure();
  // A mistake found in the structure, reported when the compiler's errors
  // confirm it (one about the token `confirm` or a later one; by default
  // the `sync` token): the compiler's errors about tokens from `sync` on
  // follow from it.
  void structural(int order, Diagnostic d, int sync, int confirm = -1);
  // The end of the input: the first of the EOF tokens (the compiler may ask
  // for a token there again and again).
  int end_token() const {
    for (size_t i = 0; i < c_.tokens.size(); ++i)
      if (c_.tokens[i].kind == TOKEN_EOF) return static_cast<int>(i);
    return static_cast<int>(c_.tokens.size());
  }
  void report_unclosed(int statement_open, int next);
  void report_compiler_errors();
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
  const DataFile* data_;
  std::vector<int> statement_;  // per token: the "(" of its top-level statement, or -1
  int sync_ = INT_MAX;          // compiler errors about tokens from here on follow from a
                                // mistake already reported
  std::vector<Entry> entries_;
  std::set<std::string> clashed_;  // names a clash was reported for
  int relocated_ = -1;             // the token an error found at the end was placed at
  // What "did you mean" chooses from, built at the first look-up.
  std::optional<NameIndex> known_, routines_;
};

Location Analysis::at(int token) const {
  Location where;
  where.file = c_.files.empty() ? std::string() : c_.files[0];
  if (token < 0 || token >= static_cast<int>(c_.tokens.size())) return where;
  const RawToken& t = c_.tokens[token];
  where.file = c_.files[t.file];
  where.line = t.line;
  where.column = t.column;
  where.end_line = t.end_line;
  where.end_column = t.end_column;
  return where;
}

std::string Analysis::describe(int token) const {
  if (token < 0 || token >= static_cast<int>(c_.tokens.size())) return "nothing";
  const RawToken& t = c_.tokens[token];
  switch (t.kind) {
    case TOKEN_OPEN:
      return "'('";
    case TOKEN_CLOSE:
      return "')'";
    case TOKEN_STRING:
      return "a string";
    case TOKEN_NUMBER:
      return std::string(t.text);
    case TOKEN_IDENTIFIER:
      return quoted(t.text);
    default:
      return "the end of the input";
  }
}

std::string Analysis::head_of(int open) const {
  const int next = open + 1;
  if (next < static_cast<int>(c_.tokens.size()) && c_.tokens[next].kind == TOKEN_IDENTIFIER)
    return quoted("(" + std::string(c_.tokens[next].text));
  return "'('";
}

void Analysis::structural(int order, Diagnostic d, int sync, int confirm) {
  if (confirm < 0) confirm = sync;
  const bool confirmed = std::any_of(c_.errors.begin(), c_.errors.end(), [&](const RawError& e) {
    return e.located && e.token >= confirm;
  });
  if (!confirmed) return;
  add(order, std::move(d));
  sync_ = std::min(sync_, sync);
}

// Parentheses and strings, from the tokens the compiler read. A statement
// begins with "(" in the first column, so a "(" there while another
// statement is still open shows a missing ")", and a statement closed while
// more of it follows shows one too many.
void Analysis::check_structure() {
  const int n = static_cast<int>(c_.tokens.size());
  statement_.assign(n, -1);
  std::vector<int> open;
  bool skipping = false;  // after a stray ")": until the next statement
  for (int i = 0; i < n; ++i) {
    const RawToken& t = c_.tokens[i];
    if (skipping) {
      if (!(t.kind == TOKEN_OPEN && t.column == 1) && t.kind != TOKEN_EOF) continue;
      skipping = false;
      open.clear();
    }
    statement_[i] = open.empty() ? (t.kind == TOKEN_OPEN ? i : -1) : open.front();
    switch (t.kind) {
      case TOKEN_OPEN:
        if (!open.empty() && t.column == 1) {
          report_unclosed(open.front(), i);
          open.clear();
          statement_[i] = i;
        }
        open.push_back(i);
        break;
      case TOKEN_CLOSE: {
        if (open.empty()) {
          structural(i, error(i, "unexpected ')': there is no '(' for it to close"), i);
          skipping = true;
          break;
        }
        const int statement = open.front();
        open.pop_back();
        if (!open.empty() || i + 1 >= n) break;
        const RawToken& next = c_.tokens[i + 1];
        // A ")" next is one too many, reported as such when it is read.
        const bool continues = next.kind == TOKEN_OPEN
                                   ? next.column > 1 && next.line != t.line
                                   : next.kind != TOKEN_EOF && next.kind != TOKEN_CLOSE;
        if (!continues) break;
        Diagnostic d =
            error(i, "this ')' ends the " + head_of(statement) + " statement begun on line " +
                         std::to_string(c_.tokens[statement].line) + ", but more of it follows");
        d.notes.push_back(
            note(i + 1, "this is outside any statement; is there one ')' too many before it?"));
        structural(i, std::move(d), i + 1);
        skipping = true;
        break;
      }
      case TOKEN_STRING:
        if (!t.terminated) {
          structural(i, error(i, "unterminated string: this '\"' is never closed"), i + 1, i);
          for (int j = i + 1; j < n; ++j)
            statement_[j] = statement_[i];
          return;
        }
        break;
      case TOKEN_EOF:
        if (!open.empty()) report_unclosed(open.front(), i);
        open.clear();
        break;
      default:
        break;
    }
  }
}

// A statement still open at `next` (the next statement's "(" or the end):
// the missing ")" belongs to the first form whose own lines are left by a
// line indented no deeper than it, else to the statement itself.
void Analysis::report_unclosed(int statement_open, int next) {
  std::vector<int> open;
  int culprit = -1, witness = -1;
  for (int i = statement_open; i < next && culprit < 0; ++i) {
    const RawToken& t = c_.tokens[i];
    const bool first_on_line =
        i == statement_open || c_.tokens[i - 1].line != t.line || c_.tokens[i - 1].file != t.file;
    if (first_on_line && t.kind != TOKEN_CLOSE && !open.empty()) {
      const RawToken& top = c_.tokens[open.back()];
      if (top.file == t.file && top.line < t.line && t.column <= top.column) {
        culprit = open.back();
        witness = i;
      }
    }
    if (t.kind == TOKEN_OPEN) open.push_back(i);
    if (t.kind == TOKEN_CLOSE && !open.empty()) open.pop_back();
  }
  Diagnostic d;
  if (culprit >= 0) {
    d = error(culprit, "missing ')': " + head_of(culprit) + " is never closed");
    d.notes.push_back(note(witness, "this line is indented as if it had been closed"));
  } else {
    d = error(statement_open, "missing ')': " + head_of(statement_open) + " is never closed");
    d.notes.push_back(c_.tokens[next].kind == TOKEN_EOF
                          ? note(next, "the input ends here, inside it")
                          : note(next, "the next statement begins here, inside it"));
  }
  // Only a ")" missing for good leaves the compiler at the end of the input
  // still inside a form; a "(" in the first column of a statement that is
  // closed later is the author's layout, not a mistake.
  structural(culprit >= 0 ? culprit : statement_open, std::move(d), culprit >= 0 ? witness : next,
             end_token());
}

int Analysis::first_definition(const std::string& name) const {
  for (size_t i = 0; i < c_.definitions.size(); ++i)
    if (c_.definitions[i].name == name && c_.definitions[i].own &&
        c_.definitions[i].kind != NameKind::kMethod && c_.definitions[i].kind != NameKind::kHandler)
      return static_cast<int>(i);
  return -1;
}

int Analysis::creating_use(const std::string& name) const {
  for (size_t i = 0; i < c_.uses.size(); ++i)
    if (c_.uses[i].name == name && c_.uses[i].created) return static_cast<int>(i);
  return -1;
}

std::vector<std::string> Analysis::known_names() const {
  std::vector<std::string> names;
  for (const RawDefinition& d : c_.definitions)
    if (d.own && d.kind != NameKind::kHandler) names.push_back(d.name);
  return names;
}

std::vector<std::string> Analysis::routine_names() const {
  std::vector<std::string> names;
  for (const RawDefinition& d : c_.definitions)
    if (d.own && (d.kind == NameKind::kFunction || d.kind == NameKind::kAction))
      names.push_back(d.name);
  for (const BuiltIn& b : kBuiltIns)
    names.emplace_back(b.name);
  names.insert(names.end(), kSpecialForms.begin(), kSpecialForms.end());
  return names;
}

// "Not an action" and its kind: the name is already something else, from a
// definition or from a use before any declaration.
void Analysis::report_clash(const RawError& e, std::string_view wanted, Diagnostic& d) {
  const std::string name = e.token >= 0 ? std::string(c_.tokens[e.token].text) : std::string();
  clashed_.insert(name);
  const int def = first_definition(name);
  const int use = creating_use(name);
  const bool use_first = use >= 0 && (def < 0 || c_.uses[use].token < c_.definitions[def].token);
  if (def >= 0 && !use_first) {
    const RawDefinition& first = c_.definitions[def];
    if (name_kind_name(first.kind) == wanted)
      d.message = std::string(wanted) + " " + quoted(name) + " is defined twice";
    else
      d.message = quoted(name) + " is already " + with_article(name_kind_name(first.kind)) +
                  ", so it cannot be " + with_article(wanted);
    d.notes.push_back(note(first.token, quoted(name) + " is defined here"));
  } else if (use >= 0) {
    const RawUse& u = c_.uses[use];
    d.message = quoted(name) + " was used before it was declared, which made it " +
                with_article(name_kind_name(u.kind)) + ", so it cannot be " + with_article(wanted);
    d.notes.push_back(note(u.token, "first used here; declare it before this use"));
  } else {
    d.message =
        quoted(name) + " already names something else, so it cannot be " + with_article(wanted);
  }
}

void Analysis::report_undefined(const std::string& name, Diagnostic& d) {
  const int use = creating_use(name);
  if (use < 0) {
    d.message = "object " + quoted(name) + " is used but never defined";
    return;
  }
  const int token = c_.uses[use].token;
  d.where = at(token);
  relocated_ = token;
  const bool call = c_.uses[use].context == UseContext::kExpression && token > 0 &&
                    c_.tokens[token - 1].kind == TOKEN_OPEN;
  if (call) {
    d.message = "undefined function " + quoted(name);
    if (!routines_) routines_.emplace(routine_names());
    if (std::string s = routines_->closest(name); !s.empty())
      d.message += "; did you mean " + quoted(s) + "?";
    else
      d.message += ": it is called here but never defined, so it is taken for an object";
    return;
  }
  d.message = "undefined object " + quoted(name) + ": it is used here but never defined";
  // Where a property is wanted (getp, setp, the message of a send), the name
  // was probably meant as one.
  auto word_at = [&](int i) {
    return i >= 0 && c_.tokens[i].kind == TOKEN_IDENTIFIER ? std::string(c_.tokens[i].text)
                                                           : std::string();
  };
  const std::string head = word_at(token - 2);
  if (token >= 3 && c_.tokens[token - 3].kind == TOKEN_OPEN &&
      (head == "getp" || head == "setp" || head == "send")) {
    d.message += "; if it is a property, declare it first: (property " + name + ")";
    return;
  }
  if (!known_) known_.emplace(known_names());
  if (std::string s = known_->closest(name); !s.empty())
    d.message += "; did you mean " + quoted(s) + "?";
}

// The compiler's message made specific: true when `d` now says it all.
bool Analysis::rewrite(const RawError& e, Diagnostic& d) {
  const std::string_view m = e.message;
  const std::string word = e.token >= 0 ? std::string(c_.tokens[e.token].text) : std::string();
  const bool identifier = e.token >= 0 && c_.tokens[e.token].kind == TOKEN_IDENTIFIER;
  auto unknown = [&](std::string_view what, const std::vector<std::string>& choices) {
    if (!identifier) {
      d.message = "expected " + std::string(what) + ", found " + describe(e.token);
      return;
    }
    d.message = "unknown " + std::string(what) + " " + quoted(word);
    if (std::string s = suggest(word, choices); !s.empty())
      d.message += "; did you mean " + quoted(s) + "?";
  };
  if (m == "Unknown statement type") {
    std::vector<std::string> choices = kStatementKeywords;
    for (const RawDefinition& def : c_.definitions)
      if (def.kind == NameKind::kObject && def.own && def.token < e.token)
        choices.push_back(def.name);
    unknown("statement", choices);
    // A clause written as a statement of its own: it belongs inside one.
    auto is_one_of = [&](const std::vector<std::string>& list) {
      return identifier && std::find(list.begin(), list.end(), word) != list.end();
    };
    if (is_one_of(kObjectClauses) && !d.message.ends_with("?"))
      d.message +=
          "; (" + word + " ...) is a clause of an object: (object NAME (" + word + " ...))";
    else if (is_one_of(kActionClauses) && !d.message.ends_with("?"))
      d.message +=
          "; (" + word + " ...) is a clause of an action: (action NAME (" + word + " ...))";
  } else if (m == "Unknown object definition statement type") {
    unknown("object clause", kObjectClauses);
  } else if (m == "Unknown action definition statement type") {
    unknown("action clause", kActionClauses);
  } else if (m == "Unknown default definition statement type") {
    unknown("default clause", kDefaultClauses);
  } else if (m == "Expecting: REQUIRED, FORBIDDEN or OPTIONAL") {
    d.message = "expected \"required\", \"forbidden\" or \"optional\", found " + describe(e.token);
    if (identifier) {
      if (std::string s = suggest(word, kModes); !s.empty())
        d.message += "; did you mean " + quoted(s) + "?";
    }
  } else if (m == "Expecting EOF") {
    d.message = "expected a statement, '(' and a keyword, found " + describe(e.token);
  } else if (m.starts_with("Expecting ")) {
    const std::string_view wanted = m.substr(10);
    std::string text = wanted == "("                              ? "'('"
                       : wanted == ")"                            ? "')'"
                       : wanted == "IDENTIFIER"                   ? "a name"
                       : wanted == "NUMBER"                       ? "a number"
                       : wanted == "STRING"                       ? "a string"
                       : wanted == "expression"                   ? "an expression"
                       : wanted == "identifier, number or string" ? "a name, a number or a string"
                       : wanted == "verb"                         ? "a verb"
                                                                  : std::string(wanted);
    d.message = "expected " + text + ", found " + describe(e.token);
  } else if (m == "Not an object") {
    report_clash(e, "object", d);
  } else if (m == "Not an action") {
    std::string_view wanted = "action";
    for (const RawDefinition& def : c_.definitions)
      if (def.token == e.token && def.kind == NameKind::kFunction) wanted = "function";
    report_clash(e, wanted, d);
  } else if (m == "Not a variable") {
    report_clash(e, "variable", d);
  } else if (m == "Not a property") {
    report_clash(e, "property", d);
  } else if (m == "Already defined") {
    report_clash(e, "constant", d);
  } else if (m == "Ambiguous word type") {
    d.message = "the word " + quoted(word) + " is already " +
                with_article(word_type_name(e.had_type)) + ", so it cannot also be " +
                with_article(word_type_name(e.wanted_type));
  } else if (m == "Token too long") {
    d.message = "this word is longer than " + std::to_string(kMaxTokenLength) +
                " characters; only the first " + std::to_string(kMaxTokenLength) + " count";
  } else if (m == "too many words") {
    d.message = "too many words: the vocabulary holds at most " + std::to_string(kMaxWords);
  } else if (m == "too many objects") {
    d.message = "too many objects: a game holds at most " + std::to_string(kMaxObjects);
  } else if (m == "too many actions") {
    d.message = "too many actions: a game holds at most " + std::to_string(kMaxActions) +
                " actions, functions and methods together";
  } else if (m == "Too much text") {
    d.message = "too much text: the strings take more than the text area's 65535 units of 4 bytes";
  } else if (m == "insufficient code space") {
    d.message = "the code does not fit: the code space holds 16384 bytes";
  } else if (m == "Too many arguments") {
    d.message = "too many arguments: a call or a routine takes at most 255";
  } else if (m == "Too many temporaries") {
    d.message = "too many temporaries: a routine takes at most 255";
  } else if (m == "send-super outside a method") {
    d.message = "send-super outside a method: there is no self to send to";
  } else if (m == "no adventure identification information") {
    d.message = "the game has no (adventure NAME VERSION) statement";
  } else if (const std::string name = undefined_object(m); !name.empty()) {
    report_undefined(name, d);
  } else {
    return false;
  }
  return true;
}

void Analysis::report_compiler_errors() {
  int last_token = -1;
  int last_statement = -2;
  bool statement_spoilt = false;  // its first error leaves the rest of it unreadable
  for (const RawError& e : c_.errors) {
    if (!e.located && sync_ != INT_MAX) continue;  // found at the end, after a lost thread
    if (e.located && e.token >= sync_) continue;
    Diagnostic d = error(e.located ? e.token : -1, e.message);
    if (e.message == "Expecting EOF") {
      // The compiler reads no statement after this one: say so with the
      // mistake that ended the statement before, or with this one.
      sync_ = std::min(sync_, e.token);
      const Note stop = note(e.token, "the compiler stops here: nothing after this is compiled");
      const int before = statement_of(e.token - 1);
      if (!entries_.empty() && before >= 0 && statement_of(entries_.back().order) == before &&
          entries_.back().diagnostic.severity == Severity::kError) {
        entries_.back().diagnostic.notes.push_back(stop);
        continue;
      }
      if (e.token == last_token) continue;
      rewrite(e, d);
      d.notes.push_back(stop);
      add(e.token, std::move(d));
      continue;
    }
    if (e.located) {
      if (e.token == last_token) continue;
      const int statement = statement_of(e.token);
      const bool parse_error =
          e.message.starts_with("Expecting") || e.message.starts_with("Unknown");
      if (statement == last_statement && statement >= 0 && (statement_spoilt || parse_error))
        continue;
      if (statement != last_statement) statement_spoilt = false;
      last_statement = statement;
      last_token = e.token;
      if (e.message == "Unknown statement type") statement_spoilt = true;
    }
    // A clash reported already says why the name became an object.
    if (const std::string name = undefined_object(e.message); !name.empty() && clashed_.count(name))
      continue;
    relocated_ = -1;
    rewrite(e, d);
    add(e.located ? e.token : relocated_ >= 0 ? relocated_ : INT_MAX, std::move(d));
  }
  if (c_.fatal_seen && c_.fatal_error.token < sync_) {
    Diagnostic d = error(c_.fatal_error.token, c_.fatal_error.message);
    const SourceFiles& files = c_.source();
    if (c_.fatal_error.message == "can't open input file") {
      d.message = "cannot open the source file";
      if (const std::string why = files.problem(c_.files[0]); !why.empty()) d.message += ": " + why;
      d.where = Location{c_.files[0]};
    } else if (c_.fatal_error.message == "error reading input file" &&
               !files.read_failure().empty()) {
      d.message = files.read_failure();
      // At the directive that named the file, when it is an include.
      if (!c_.includes.empty() && c_.fatal_error.file > 0 &&
          c_.files[c_.fatal_error.file] == c_.includes.back().file) {
        const RawInclude& include = c_.includes.back();
        d.where = Location{c_.files[include.from_file], include.line, 1, include.line,
                           static_cast<int>(include.name.size()) + 2};
      }
    } else if (c_.fatal_error.message.starts_with("Can't open include file: ")) {
      const std::string name = c_.fatal_error.message.substr(25);
      if (const std::string why = files.problem(name); !why.empty())
        d.message = "cannot read include file " + quoted(name) + ": " + why;
      else
        d.message = "cannot find include file " + quoted(name) + ": looked in " +
                    folder_list(files.searched(name));
      d.where.file = c_.files[c_.fatal_error.file];
      d.where.line = c_.fatal_error.line;
      d.where.column = 1;
      d.where.end_line = d.where.line;
      d.where.end_column = static_cast<int>(name.size()) + 2;
    } else if (c_.fatal_error.message == "Include files nested too deeply") {
      d.message =
          "include files nested too deeply: at most 16 may be open at once "
          "(does a file include itself?)";
      d.where.file = c_.files[c_.fatal_error.file];
      d.where.line = c_.fatal_error.line;
      d.where.column = d.where.end_column = 1;
      d.where.end_line = d.where.line;
    }
    add(c_.fatal_error.token, std::move(d));
  }
}

void Analysis::report_warnings() {
  if (sync_ != INT_MAX || c_.fatal_seen) return;  // the compiler's view of the rest is off
  // A definition given again replaces the first.
  std::map<std::pair<int, std::string>, int> seen;
  std::map<int, int> repeated;  // file -> the first definition in it read a second time
  for (size_t i = 0; i < c_.definitions.size(); ++i) {
    const RawDefinition& d = c_.definitions[i];
    int group;
    switch (d.kind) {
      case NameKind::kObject:
        group = 0;
        break;
      case NameKind::kAction:
      case NameKind::kFunction:
        group = 1;
        break;
      case NameKind::kHandler:
        group = 2;
        break;
      default:
        continue;
    }
    if (!d.own) continue;
    auto [it, fresh] = seen.emplace(std::make_pair(group, d.name), static_cast<int>(i));
    if (fresh) continue;
    const RawDefinition& first = c_.definitions[it->second];
    if (same_place(d.token, first.token)) {
      // The same text read again: its file is included twice.
      repeated.try_emplace(c_.tokens[d.token].file, d.token);
      continue;
    }
    Diagnostic w = warning(d.token, "redefinition",
                           std::string(name_kind_name(d.kind)) + " " + quoted(d.name) +
                               " is defined again; this definition replaces the earlier one");
    if (d.kind == NameKind::kHandler)
      w.message = "handler " + quoted(d.name) + " is given again; this code replaces the earlier";
    w.notes.push_back(note(first.token, "the earlier definition is here"));
    add(d.token, std::move(w));
  }
  // A file included a second time gives each of its definitions again: one
  // warning, at the directive that includes it again.
  std::map<std::string, const RawInclude*> included;
  for (const RawInclude& inc : c_.includes) {
    auto [earlier, fresh] = included.emplace(inc.file, &inc);
    if (fresh) continue;
    auto it = std::find_if(repeated.begin(), repeated.end(),
                           [&](const auto& r) { return c_.files[r.first] == inc.file; });
    if (it == repeated.end()) continue;
    auto directive = [&](const RawInclude& at) {
      return Location{c_.files[at.from_file], at.line, 1, at.line,
                      static_cast<int>(at.name.size()) + 2};
    };
    Diagnostic w =
        warning(it->second, "redefinition",
                quoted(inc.name) + " is included again, so each of its definitions is given again");
    w.where = directive(inc);
    w.notes.push_back(Note{directive(*earlier->second), "it is first included here"});
    add(it->second, std::move(w));
    repeated.erase(it);
  }

  // Property pairs past the limit.
  for (const Collector::Drop& drop : c_.drops) {
    std::string name = "#" + std::to_string(drop.property);
    for (const RawDefinition& d : c_.definitions)
      if (d.kind == NameKind::kProperty && d.number == drop.property) name = d.name;
    for (const RawUse& u : c_.uses)
      if (u.context == UseContext::kProperty && u.number == drop.property) name = u.name;
    std::string object =
        drop.object >= 0 ? " of " + quoted(c_.definitions[drop.object].name) : std::string();
    const bool inherited = drop.token >= 0 && !c_.uses.empty() &&
                           std::any_of(c_.uses.begin(), c_.uses.end(), [&](const RawUse& u) {
                             return u.token == drop.token && u.context == UseContext::kClass;
                           });
    add(drop.token, warning(drop.token, "property-limit",
                            std::string(inherited ? "inherited property " : "property ") +
                                quoted(name) + object + " is dropped: an object holds at most " +
                                std::to_string(object_record::kMaxProperties) +
                                " properties, inherited ones included"));
  }

  // Names never used: one look-up each, not a walk through every use.
  std::unordered_set<std::string_view> use_names;
  for (const RawUse& u : c_.uses)
    use_names.insert(u.name);
  auto used = [&](const std::string& name) { return use_names.count(name) > 0; };
  std::set<std::string> warned;
  for (const RawDefinition& d : c_.definitions) {
    if (!d.own || used(d.name) || !warned.insert(d.name).second) continue;
    if (d.kind == NameKind::kFunction) {
      add(d.token,
          warning(d.token, "unused-function", "function " + quoted(d.name) + " is never called"));
    } else if (d.kind == NameKind::kVariable) {
      add(d.token,
          warning(d.token, "unused-variable", "variable " + quoted(d.name) + " is never used"));
    } else if (d.kind == NameKind::kObject && data_) {
      // The player reaches an object by its nouns; one without nouns that
      // nothing names cannot be reached, unless it has a class: code that
      // walks the objects of a class (the library's rooms) reaches it.
      const Object* object = data_->object(static_cast<uint16_t>(d.number));
      if (object && object->nouns.empty() && object->class_number == 0)
        add(d.token,
            warning(d.token, "unused-object",
                    "object " + quoted(d.name) +
                        " has no nouns and nothing refers to it, so nothing can reach it"));
    }
  }

  // A class named before its own object statement: an object copies its
  // class's properties as the class stands, so it gets none.
  for (const RawUse& u : c_.uses) {
    if (u.context != UseContext::kClass) continue;
    int def = -1;
    for (size_t i = 0; i < c_.definitions.size() && def < 0; ++i)
      if (c_.definitions[i].kind == NameKind::kObject && c_.definitions[i].own &&
          c_.definitions[i].name == u.name)
        def = static_cast<int>(i);
    if (def >= 0 && c_.definitions[def].token < u.token) continue;
    std::string object;
    if (u.token + 1 < static_cast<int>(c_.tokens.size()) &&
        c_.tokens[u.token + 1].kind == TOKEN_IDENTIFIER)
      object = " " + quoted(c_.tokens[u.token + 1].text);
    Diagnostic w = warning(u.token, "used-before-declared",
                           "class " + quoted(u.name) + " is used before it is defined, so object" +
                               object + " inherits none of its properties");
    if (def >= 0)
      w.notes.push_back(note(c_.definitions[def].token, quoted(u.name) + " is defined here"));
    add(u.token, std::move(w));
  }

  // setq to a name nothing declared.
  std::vector<std::string> variables;
  for (const RawDefinition& d : c_.definitions)
    if (d.kind == NameKind::kVariable && d.own) variables.push_back(d.name);
  const NameIndex declared(std::move(variables));
  for (const RawUse& u : c_.uses) {
    if (u.context != UseContext::kStore || !u.created) continue;
    Diagnostic w = warning(
        u.token, "implicit-variable",
        "setq of " + quoted(u.name) + ", which is not declared, makes it a new global variable");
    if (std::string s = declared.closest(u.name); !s.empty())
      w.message += "; did you mean " + quoted(s) + "?";
    else
      w.message += "; declare it with (variable " + u.name + ")";
    add(u.token, std::move(w));
  }

  // Words without a type.
  if (data_) {
    for (const DictionaryEntry& entry : data_->dictionary) {
      if (entry.word == 0 || entry.word > data_->word_types.size() ||
          data_->word_types[entry.word - 1] != WT_UNKNOWN)
        continue;
      int token = -1;
      for (size_t i = 0; i < c_.tokens.size() && token < 0; ++i)
        if (c_.tokens[i].kind == TOKEN_IDENTIFIER &&
            c_.tokens[i].text.substr(0, kSignificantCharacters) == entry.spelling)
          token = static_cast<int>(i);
      add(token < 0 ? INT_MAX : token,
          warning(token, "untyped-word",
                  "the word " + quoted(entry.spelling) +
                      " has no type; declare it, as a preposition, say: (preposition " +
                      entry.spelling + ")"));
    }
  }
}

std::vector<Diagnostic> Analysis::run() {
  check_structure();
  report_compiler_errors();
  report_warnings();
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  // A file included twice gives its mistakes twice, at the same place: one
  // mistake, one message.
  std::set<std::tuple<Severity, std::string, int, int, std::string>> given;
  std::vector<Diagnostic> out;
  for (Entry& e : entries_) {
    const Diagnostic& d = e.diagnostic;
    if (!given.emplace(d.severity, d.where.file, d.where.line, d.where.column, d.message).second)
      continue;
    out.push_back(std::move(e.diagnostic));
  }
  return out;
}

}  // namespace

std::string suggest(std::string_view word, const std::vector<std::string>& candidates) {
  return NameIndex(candidates).closest(word);
}

std::vector<Diagnostic> analyse(const Collector& collected, const DataFile* data) {
  return Analysis(collected, data).run();
}

}  // namespace morlix::frontend
