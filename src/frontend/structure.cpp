// Parentheses and strings, checked from the forms themselves. Layout carries
// no meaning in the language: a missing ")" shows as a statement that is
// still open where a statement begins (or where the input ends), one too many
// as a ")" with nothing open or a statement that ends while more of it
// follows. Indentation is read only to say where inside an unclosed form the
// ")" belongs, never to decide that one is missing, so flush-left, one-line
// and any-indented code get the same findings.
#include <algorithm>
#include <unordered_set>

#include "codegen/opcodes.h"
#include "frontend/analysis_internal.h"
#include "source/language.h"

namespace morlix::frontend {

namespace {

// Keywords that begin a statement and nothing else (no clause begins with
// them): met inside a statement, they show that the statement before was
// not closed.
const std::unordered_set<std::string_view> kStatementOnly = [] {
  std::unordered_set<std::string_view> only(language::kStatements.begin(),
                                            language::kStatements.end());
  for (size_t s = 0; s < language::kStatements.size(); ++s)
    for (std::string_view clause : language::clauses_of(static_cast<language::Statement>(s)))
      only.erase(clause);
  return only;
}();

}  // namespace

std::string_view Analysis::source_span(int file, int line, int column, int end_line,
                                       int end_column) const {
  const std::string* text = c_.text_of(file);
  if (!text) return {};
  auto [it, fresh] = line_starts_.try_emplace(file);
  std::vector<size_t>& starts = it->second;
  if (fresh) {
    starts.push_back(0);
    for (size_t nl = text->find('\n'); nl != std::string::npos; nl = text->find('\n', nl + 1))
      starts.push_back(nl + 1);
  }
  auto offset = [&](int l, int c) {
    if (l < 1 || static_cast<size_t>(l) > starts.size()) return text->size();
    return std::min(text->size(), starts[l - 1] + static_cast<size_t>(std::max(c, 1) - 1));
  };
  const size_t from = offset(line, column), to = offset(end_line, end_column);
  return to > from ? std::string_view(*text).substr(from, to - from) : std::string_view();
}

bool Analysis::erred_in(int first, int last) const {
  const int n = static_cast<int>(errors_before_.size()) - 1;
  first = std::clamp(first, 0, n);
  last = std::clamp(last + 1, 0, n);
  return errors_before_[last] > errors_before_[first];
}

bool Analysis::names_routine(std::string_view name) const {
  if (!routines_named_) {
    routines_named_.emplace();
    for (const RawDefinition& d : c_.definitions)
      if (d.kind == NameKind::kFunction || d.kind == NameKind::kAction)
        routines_named_->emplace(d.name);
  }
  return routines_named_->count(std::string(name)) > 0;
}

// Whether the "(" at `open`, inside a statement, begins a statement of its
// own: a keyword that only begins statements, or a word that may (a class,
// a keyword that is also a clause) which the compiler could not read there.
bool Analysis::statement_head(int open) const {
  const int next = open + 1;
  if (next >= static_cast<int>(c_.tokens.size()) || c_.tokens.kind(next) != TOKEN_IDENTIFIER)
    return false;
  const std::string word(c_.text(next));
  // A method's head, (method (init) ...), names a property, not a statement.
  const bool method_head = open >= 2 && c_.tokens.kind(open - 1) == TOKEN_IDENTIFIER &&
                           c_.text(open - 1) == "method" && c_.tokens.kind(open - 2) == TOKEN_OPEN;
  if (method_head) return false;
  if (kStatementOnly.count(word)) return !names_routine(word);
  if (!erred_in(next, next)) return false;
  if (word == "property" || word == "adjective" || word == "preposition") return true;
  // An object named before this place: a class beginning an instance.
  return std::any_of(c_.definitions.begin(), c_.definitions.end(), [&](const RawDefinition& d) {
    return d.kind == NameKind::kObject && d.own && d.token < next && d.name == word;
  });
}

// Where the statement ended by the ")" at `close` goes on: the first token of
// what follows that is no statement, or -1 when a statement (or the end)
// follows. What follows is no statement when it is an atom, or forms the
// compiler could not read as statements followed by a ")" with nothing open:
// the ")" one too many is then at `close` or before it.
int Analysis::more_follows(int close) const {
  const int n = static_cast<int>(c_.tokens.size());
  const int next = close + 1;
  if (next >= n || c_.tokens.kind(next) == TOKEN_EOF) return -1;
  if (c_.tokens.kind(next) != TOKEN_OPEN) return next;  // an atom, or a ")" at the top
  // Whether a ")" with nothing open follows, past forms the compiler erred
  // in; each form is looked at once however many statements end before it.
  if (stray_close_after_.empty()) stray_close_after_.assign(n + 1, -1);
  std::vector<int> passed;
  int found = 0;  // 1 a stray ")", 0 a statement or the end, 2 off the end of what was read
  for (int i = next;;) {
    if (i >= n) {
      found = 2;
      break;
    }
    if (stray_close_after_[i] >= 0) {
      found = stray_close_after_[i];
      break;
    }
    passed.push_back(i);
    const TokenKind kind = c_.tokens.kind(i);
    if (kind == TOKEN_EOF) break;
    if (kind == TOKEN_CLOSE) {
      found = 1;
      break;
    }
    if (kind != TOKEN_OPEN) {
      ++i;
      continue;
    }
    // A whole form at the top: a statement, unless the compiler erred in it.
    int end = i, depth = 0;
    for (; end < n && c_.tokens.kind(end) != TOKEN_EOF; ++end) {
      if (c_.tokens.kind(end) == TOKEN_OPEN) ++depth;
      if (c_.tokens.kind(end) == TOKEN_CLOSE && --depth == 0) break;
    }
    if (!erred_in(i, end)) break;
    i = end + 1;
  }
  for (int i : passed)
    stray_close_after_[i] = found;
  if (found == 1) return next;
  if (found == 0) return -1;
  // The compiler stopped reading in what follows (nothing after it was
  // read, so no ")" too many is seen): a clause or code there belonged to
  // the statement.
  const int word = next + 1;
  if (word >= n || c_.tokens.kind(word) != TOKEN_IDENTIFIER) return -1;
  const std::string w(c_.text(word));
  for (const auto* list : {&kObjectClauses, &kActionClauses, &kDefaultClauses, &kSpecialForms})
    if (std::find(list->begin(), list->end(), w) != list->end()) return next;
  for (const BuiltIn& b : kBuiltIns)
    if (b.name == w) return next;
  return -1;
}

void Analysis::structural(int order, Diagnostic d, int sync) {
  add(order, std::move(d));
  sync_ = std::min(sync_, sync);
}

// A string closed only by the opening quote of a later one: what it
// swallowed reads like code, a "(" and a word of the language or a name of
// the game's routines and classes, at the start of a line or after a blank or
// a ")". Prose in strings, over one line or many, does not, and nothing is
// reported unless the compiler's first complaint comes after the string:
// what the string swallowed left the rest out of step.
int Analysis::runaway_string() const {
  std::unordered_set<std::string> words(kStatementKeywords.begin(), kStatementKeywords.end());
  for (const auto* list : {&kObjectClauses, &kActionClauses, &kSpecialForms})
    words.insert(list->begin(), list->end());
  for (const BuiltIn& b : kBuiltIns)
    words.emplace(b.name);
  // Words prose puts after a "(" as readily as code does.
  for (const char* prose :
       {"and", "or", "if", "return", "not", "class", "match", "save", "restore", "restart", "exit",
        "+",   "-",  "*",  "/",      "%",   "&",     "|",     "~",    "<",       "=",       ">"})
    words.erase(prose);
  for (const RawDefinition& d : c_.definitions)
    if (d.own && d.kind == NameKind::kFunction) words.emplace(d.name);
  for (const RawUse& u : c_.uses)
    if (u.context == UseContext::kClass) words.emplace(u.name);

  int first_error = INT_MAX;
  for (const RawError& e : c_.errors)
    if (e.located && e.token >= 0) first_error = std::min(first_error, e.token);
  for (size_t i = 0; i < c_.tokens.size(); ++i)
    if (c_.tokens.kind(i) == TOKEN_STRING && !c_.tokens[i].terminated)
      first_error = std::min(first_error, static_cast<int>(i));
  if (first_error == INT_MAX) return -1;
  for (int i = 0; i < first_error && i < static_cast<int>(c_.tokens.size()); ++i) {
    const RawToken t = c_.tokens[i];
    if (t.kind != TOKEN_STRING || !t.terminated) continue;
    const std::string_view body =
        source_span(t.file, t.line, t.column + 1, t.end_line, t.end_column);
    for (size_t k = 0; k + 1 < body.size(); ++k) {
      if (body[k] != '(') continue;
      if (k > 0 && body[k - 1] != ' ' && body[k - 1] != '\t' && body[k - 1] != '\n' &&
          body[k - 1] != ')')
        continue;
      size_t end = k + 1;
      while (end < body.size() &&
             std::string_view(" \t\r\n()\"").find(body[end]) == std::string_view::npos)
        ++end;
      std::string word(body.substr(k + 1, end - k - 1));
      std::transform(word.begin(), word.end(), word.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (words.count(word)) return i;
    }
  }
  return -1;
}

void Analysis::check_structure() {
  // Forms are checked only when the compiler found something wrong: a
  // source it reads without an error has no structural mistake to tell, and
  // nothing asks which statement a token belongs to.
  if (c_.errors.empty() && !c_.fatal_seen) return;
  const int n = static_cast<int>(c_.tokens.size());
  statement_.assign(n, -1);
  errors_before_.assign(n + 1, 0);
  for (const RawError& e : c_.errors)
    if (e.located && e.token >= 0 && e.token < n) ++errors_before_[e.token + 1];
  for (int i = 0; i < n; ++i)
    errors_before_[i + 1] += errors_before_[i];
  // Which statement each token belongs to, by the parentheses alone.
  for (int i = 0, depth = 0, statement = -1; i < n; ++i) {
    const TokenKind kind = c_.tokens.kind(i);
    if (kind == TOKEN_OPEN && depth++ == 0) statement = i;
    statement_[i] = depth > 0 ? statement : -1;
    if (kind == TOKEN_CLOSE && depth > 0 && --depth == 0) statement = -1;
  }
  if (c_.errors.empty()) return;
  const int runaway = runaway_string();
  std::vector<int> open;
  int skip_to = -1;  // after a statement that ended early: the ")" too many
  for (int i = 0; i < n; ++i) {
    const RawToken t = c_.tokens[i];
    if (i < skip_to) continue;  // its statement_ is set
    statement_[i] = open.empty() ? (t.kind == TOKEN_OPEN ? i : -1) : open.front();
    if (i == runaway) {
      Diagnostic d = error(i,
                           "unterminated string: this '\"' is not closed where its text ends, "
                           "so the string runs on into the code after it");
      Location end = at(i);
      end.line = end.end_line;
      end.column = std::max(1, t.end_column - 1);
      d.notes.push_back(Note{end, "the string runs on to here, line " + std::to_string(t.end_line) +
                                      ", and ends at this '\"'"});
      d.where.end_line = d.where.line;
      d.where.end_column = d.where.column + 1;
      structural(i, std::move(d), i + 1);
      for (int j = i + 1; j < n; ++j)
        statement_[j] = statement_[i];
      return;
    }
    switch (t.kind) {
      case TOKEN_OPEN:
        if (!open.empty() && statement_head(i)) {
          report_unclosed(open.front(), i);
          open.clear();
          statement_[i] = i;
        }
        open.push_back(i);
        break;
      case TOKEN_CLOSE: {
        if (open.empty()) {
          structural(i, error(i, "unexpected ')': there is no '(' for it to close"), i);
          break;
        }
        const int statement = open.front();
        open.pop_back();
        if (!open.empty()) break;
        const int follows = more_follows(i);
        if (follows < 0) break;
        Diagnostic d =
            error(i, "this ')' ends the " + head_of(statement) + " statement begun on line " +
                         std::to_string(c_.tokens[statement].line) + ", but more of it follows");
        d.notes.push_back(
            note(follows, "this is outside any statement; is there one ')' too many before it?"));
        structural(i, std::move(d), follows);
        // What follows belongs to the statement, up to the ")" too many.
        int depth = 0, j = follows;
        for (; j < n && c_.tokens.kind(j) != TOKEN_EOF; ++j) {
          statement_[j] = statement;
          if (c_.tokens.kind(j) == TOKEN_OPEN) ++depth;
          if (c_.tokens.kind(j) == TOKEN_CLOSE && --depth < 0) break;
          if (depth == 0 && c_.tokens.kind(j) == TOKEN_OPEN && j > follows && statement_head(j))
            break;
        }
        skip_to = j < n && c_.tokens.kind(j) == TOKEN_CLOSE ? j + 1 : j;
        break;
      }
      case TOKEN_STRING:
        if (!t.terminated) {
          structural(i, error(i, "unterminated string: this '\"' is never closed"), i + 1);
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

// A statement still open at `next` (a statement beginning inside it, or the
// end): the ")" it lacks belongs, as far as the layout tells, to the first
// form whose body is indented deeper than it and which is then followed,
// while still open, by a line indented no deeper than it. Code laid out
// without indentation gives no such hint, and the statement itself is named.
void Analysis::report_unclosed(int statement_open, int next) {
  struct Open {
    int token;
    bool indented;  // a line of its body begins deeper than it
  };
  std::vector<Open> open;
  int culprit = -1, witness = -1;
  for (int i = statement_open; i <= next && culprit < 0; ++i) {
    const RawToken t = c_.tokens[i];
    const bool first_on_line =
        i == statement_open || c_.tokens[i - 1].line != t.line || c_.tokens[i - 1].file != t.file;
    if (first_on_line && t.kind != TOKEN_CLOSE && t.kind != TOKEN_EOF && !open.empty()) {
      const Open& top = open.back();
      const RawToken f = c_.tokens[top.token];
      if (top.indented && f.file == t.file && f.line < t.line && t.column <= f.column) {
        culprit = top.token;
        witness = i;
        break;
      }
      for (Open& o : open) {
        const RawToken g = c_.tokens[o.token];
        if (g.file == t.file && g.line < t.line && t.column > g.column) o.indented = true;
      }
    }
    if (i == next) break;
    if (t.kind == TOKEN_OPEN) open.push_back({i, false});
    if (t.kind == TOKEN_CLOSE && !open.empty()) open.pop_back();
  }
  const int form = culprit >= 0 ? culprit : statement_open;
  const RawToken f = c_.tokens[form];
  Diagnostic d = error(form, "missing ')': " + head_of(form) + " at " + std::to_string(f.line) +
                                 ":" + std::to_string(f.column) + " is never closed");
  d.where.end_line = d.where.line;
  d.where.end_column = d.where.column + 1;
  if (culprit >= 0 && witness != next)
    d.notes.push_back(note(witness, "this line is indented as if it had been closed"));
  else
    d.notes.push_back(c_.tokens.kind(next) == TOKEN_EOF
                          ? note(next, "the input ends here, inside it")
                          : note(next, "the next statement begins here, inside it"));
  structural(form, std::move(d), culprit >= 0 ? witness : next);
}

}  // namespace morlix::frontend
