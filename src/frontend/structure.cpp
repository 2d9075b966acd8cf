#include <algorithm>

#include "frontend/analysis_internal.h"

namespace morlix::frontend {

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

}  // namespace morlix::frontend
