// Formatting: the indentation of the Vim indent file (editors/vim/indent),
// so a source looks the same whichever editor formatted it. Only the blanks
// at the start of lines change:
//   - a statement's clauses are two columns past its "(", whatever its head,
//     except that (define NAME VALUE ...) lines its pairs up under the name;
//   - inside, as Lisp is indented: a line goes where the previous line that
//     began at the same depth went; else a form whose head is `method` or
//     `while` indents its body by two columns, a form with an argument after
//     its head on the same line lines the next ones up under that argument,
//     and a form with only its head indents one column past the head's start.
// Lines that begin inside a string are left as they are. Range formatting
// indents the lines of the range, reading the lines above as they are.
#include <algorithm>

#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

struct Open {
  size_t line;
  size_t column;           // in the formatted text
  int sibling = -1;        // the indent of the last line that began directly inside it
  bool statement = false;  // a top-level form
  std::string_view rest;   // its line's text after the "(", as formatted
};

// Vim's lispwords for the language (editors/vim/ftplugin): a word followed by a blank.
bool body_word(std::string_view after_paren) {
  for (std::string_view word : {"method", "while"}) {
    if (after_paren.starts_with(word) && after_paren.size() > word.size() &&
        after_paren[word.size()] == ' ') {
      return true;
    }
  }
  return false;
}

// The column a line directly inside `open` starts at, by Lisp's rules.
size_t lisp_indent(const Open& open) {
  if (open.sibling >= 0) return static_cast<size_t>(open.sibling);
  if (body_word(open.rest)) return open.column + 2;
  std::string_view that = open.rest;
  size_t amount = open.column + 1;
  size_t first_try = amount;
  size_t i = 0;
  while (i < that.size() && blank(that[i]))
    ++i, ++amount;
  if (i == that.size() || that[i] == ';') return amount;
  if (that[i] != '(') ++first_try;
  char c = that[i];
  if (c != '"' && c != '\'' && c != '#' && !(c >= '0' && c <= '9')) {
    // Past the head: an atom, or a whole form.
    bool quoted = false;
    int depth = 0;
    while (i < that.size() && (!blank(that[i]) || quoted || depth)) {
      if (that[i] == '"') quoted = !quoted;
      if (that[i] == '(' && !quoted) ++depth;
      if (that[i] == ')' && !quoted) --depth;
      if (that[i] == '\\' && i + 1 < that.size()) ++i, ++amount;
      ++i, ++amount;
    }
  }
  while (i < that.size() && blank(that[i]))
    ++i, ++amount;
  if (i == that.size() || that[i] == ';') return first_try;
  return amount;
}

// "(define NAME": the statement whose pairs line up under the name.
bool define_with_name(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size() && blank(rest[i]))
    ++i;
  if (rest.substr(i, 6) != "define") return false;
  i += 6;
  if (i >= rest.size() || !blank(rest[i])) return false;
  while (i < rest.size() && blank(rest[i]))
    ++i;
  return i < rest.size() && rest[i] != '(';
}

}  // namespace

// The new indentation of lines [first, last] of a text, as edits.
static json indent_lines(const std::string& text, size_t first, size_t last,
                         const std::function<json(size_t, size_t, size_t)>& edit) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= text.size();) {
    size_t end = std::min(text.size(), text.find('\n', start));
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  // Each formatted line, so the columns of its parentheses are known.
  std::vector<std::string> formatted(lines.size());
  std::vector<Open> stack;
  bool in_string = false;
  json edits = json::array();
  last = std::min(last, lines.size() - 1);
  for (size_t n = 0; n <= last; ++n) {
    std::string_view line = lines[n];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t old_indent = 0;
    while (old_indent < line.size() && blank(line[old_indent]))
      ++old_indent;
    std::string_view content = line.substr(old_indent);
    size_t indent = old_indent;
    bool keep = in_string || n < first || (n == 0 && content.starts_with("@"));
    if (!keep && !content.empty()) {
      if (stack.empty()) {
        indent = 0;
      } else if (stack.size() == 1 && !define_with_name(stack[0].rest)) {
        indent = stack[0].column + 2;
      } else {
        indent = lisp_indent(stack.back());
      }
      if (content.starts_with("@")) indent = 0;  // an include directive stays a directive
    }
    if (content.empty() && !keep) indent = 0;
    if (n >= first && !in_string && indent != old_indent && !content.empty()) {
      edits.push_back(edit(n, old_indent, indent));
    }
    if (content.empty() && !in_string) indent = old_indent;
    formatted[n] = std::string(indent, ' ') + std::string(content);
    // The line began directly inside the innermost open form.
    if (!stack.empty() && !in_string && !content.empty() &&
        !(stack.size() == 1 && !define_with_name(stack[0].rest))) {
      stack.back().sibling = static_cast<int>(indent);
    }
    // Its parentheses, in the formatted line.
    const std::string& now = formatted[n];
    bool directive = !in_string && now.starts_with("@") && indent == 0;
    for (size_t i = directive ? now.size() : 0; i < now.size(); ++i) {
      char c = now[i];
      if (in_string) {
        if (c == '\\')
          ++i;
        else if (c == '"')
          in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == ';') {
        break;
      } else if (c == '(') {
        Open open;
        open.line = n;
        open.column = i;
        open.statement = stack.empty();
        stack.push_back(std::move(open));
        stack.back().rest = std::string_view(formatted[n]).substr(i + 1);
      } else if (c == ')') {
        if (!stack.empty()) stack.pop_back();
      }
    }
  }
  return edits;
}

json Server::formatting(const json& params) {
  return range_formatting({{"textDocument", member(params, "textDocument")}});
}

json Server::range_formatting(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  size_t first = 0, last = SIZE_MAX;
  if (params.contains("range")) {
    Range range = range_member(params, "range");
    first = static_cast<size_t>(range.start.line);
    last = static_cast<size_t>(range.end.line);
    // A range that ends at the start of a line leaves that line alone.
    if (range.end.character == 0 && range.end.line > range.start.line) --last;
  }
  return indent_lines(text->text, first, last, [&](size_t line, size_t old_indent, size_t indent) {
    int at = static_cast<int>(line);
    return json{{"range",
                 {{"start", {{"line", at}, {"character", 0}}},
                  {"end", {{"line", at}, {"character", static_cast<int>(old_indent)}}}}},
                {"newText", std::string(indent, ' ')}};
  });
}

}  // namespace morlix::lsp
