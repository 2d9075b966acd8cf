/*
 * Turns a seed into one edit of a source text held in a byte buffer. A number drawn from the seed
 * picks the edit: the lowest four hand the bytes straight to libFuzzer, and the others copy them
 * to a string, scan it for line starts, forms and atoms, change it and copy the result back. When
 * an edit finds no form or atom to work on, or grows past the limit, the untouched buffer goes to
 * libFuzzer instead.
 */
#include "source_mutator.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "program_generator.h"

// libFuzzer's own mutations, dictionary included.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace morlix::fuzz {

namespace {

// Op 10 draws from these to replace an atom wherever it stood, so a keyword can land where a name
// or number was expected.
constexpr const char* kKeywords[] = {"adventure",
                                     "adjective",
                                     "preposition",
                                     "conjunction",
                                     "article",
                                     "synonym",
                                     "define",
                                     "variable",
                                     "default",
                                     "property",
                                     "init",
                                     "update",
                                     "before",
                                     "after",
                                     "error",
                                     "action",
                                     "object",
                                     "noun",
                                     "method",
                                     "verb",
                                     "code",
                                     "actor",
                                     "required",
                                     "forbidden",
                                     "optional",
                                     "&aux",
                                     "self",
                                     "cond",
                                     "and",
                                     "or",
                                     "if",
                                     "while",
                                     "progn",
                                     "setq",
                                     "return",
                                     "send",
                                     "send-super",
                                     "getp",
                                     "setp",
                                     "print",
                                     "class-property",
                                     "direct-object",
                                     "indirect-object",
                                     "t",
                                     "nil"};

// Text put before and after a form. Each pair balances its own parentheses, so a closed form stays
// closed however many times it is wrapped.
constexpr const char* kWrappers[][2] = {
    {"(progn ", ")"},    {"(not ", ")"},    {"(if 1 ", ")"},
    {"(", " 1)"},        {"(cond (", "))"}, {"(send ", " m)"},
    {"(object w ", ")"}, {"(init ", ")"},   {"(method (m) ", ")"}};

// Where each form opens and atoms start, outside strings and comments.
struct Layout {
  std::vector<size_t> opens;
  std::vector<size_t> atoms;
  // Holds at least 0, even for empty text, and also the text's length when it ends in a newline
  // outside a string; both are valid insertion points.
  std::vector<size_t> line_starts;
};

Layout scan(std::string_view text) {
  Layout layout;
  layout.line_starts.push_back(0);
  bool in_atom = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\n') layout.line_starts.push_back(i + 1);
    if (ch == '"') {
      in_atom = false;
      // A backslash skips the character after it, so an escaped quote does not end the string.
      // Newlines and parentheses in here are not recorded.
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (ch == ';' && !in_atom) {
      while (i < text.size() && text[i] != '\n')
        ++i;
      // The loop stopped on the newline and the outer ++i steps over it, so its line start is
      // recorded here.
      if (i < text.size()) layout.line_starts.push_back(i + 1);
    } else if (ch == '(') {
      // Ends an atom without a space: in a(b the atoms start at 0 and 2 and the form at 1.
      in_atom = false;
      layout.opens.push_back(i);
    } else if (ch == ')' || ch == ' ' || (ch >= 9 && ch <= 13)) {
      in_atom = false;
    } else if (!in_atom) {
      in_atom = true;
      layout.atoms.push_back(i);
    }
  }
  return layout;
}

// One past the parenthesis that closes the form opening at `open`, or the end.
size_t form_end(std::string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      // From 0 in (a (b)) the depth runs 1, 2, 1, 0 and the result is 7.
      return i + 1;
    }
  }
  return text.size();
}

size_t atom_end(std::string_view text, size_t start) {
  size_t i = start;
  // A semicolon does not stop the atom, which matches scan: there it opens a comment only outside
  // atoms.
  while (i < text.size() && text[i] != '(' && text[i] != ')' && text[i] != '"' && text[i] != ' ' &&
         !(text[i] >= 9 && text[i] <= 13))
    ++i;
  return i;
}

template <typename T>
const T& any_of(Choices& c, const std::vector<T>& items) {
  // The list must not be empty. scan guarantees that for line_starts; the callers test opens and
  // atoms first.
  return items[c.below(static_cast<uint32_t>(items.size()))];
}

}  // namespace

size_t mutate_source(uint8_t* data, size_t size, size_t max_size, unsigned seed,
                     bool include_files) {
  RandomChoices c(seed);
  uint32_t op = c.below(include_files ? 13 : 12);
  if (op < 4) return LLVMFuzzerMutate(data, size, max_size);

  std::string text(reinterpret_cast<const char*>(data), size);
  Layout layout = scan(text);
  switch (op) {
    case 4:  // a statement at the start of a line
    case 5:
      text.insert(any_of(c, layout.line_starts), generate_statement(c));
      break;
    case 6:  // an expression where a form opens
      if (layout.opens.empty()) return LLVMFuzzerMutate(data, size, max_size);
      // The space keeps the new expression apart from the form it now precedes.
      text.insert(any_of(c, layout.opens), generate_expression(c) + " ");
      break;
    case 7:    // a form deleted
    case 8:    // a form repeated: limits come from many alike
    case 9: {  // a form wrapped deeper
      if (layout.opens.empty()) return LLVMFuzzerMutate(data, size, max_size);
      size_t open = any_of(c, layout.opens);
      size_t end = form_end(text, open);
      std::string form = text.substr(open, end - open);
      if (op == 7) {
        text.erase(open, end - open);
      } else if (op == 8) {
        std::string copies;
        // Up to 600 copies when one_in(4) holds, enough to exceed the 255 that a one-byte count
        // can hold; otherwise up to 4.
        for (uint32_t n = 1 + c.below(c.one_in(4) ? 600 : 4); n > 0; --n)
          copies += (c.below(2) == 0 ? "\n" : " ") + form;
        text.insert(end, copies);
      } else {
        const auto& wrapper = kWrappers[c.below(std::size(kWrappers))];
        std::string wrapped = form;
        // One wrapper serves every level. Up to 1100 levels can pass kMaxExpressionDepth, which is
        // 1000.
        for (uint32_t n = 1 + c.below(c.one_in(8) ? 1100 : 3); n > 0; --n)
          wrapped = wrapper[0] + wrapped + wrapper[1];
        text.replace(open, end - open, wrapped);
      }
      break;
    }
    case 10: {  // an atom becomes a keyword
      if (layout.atoms.empty()) return LLVMFuzzerMutate(data, size, max_size);
      size_t start = any_of(c, layout.atoms);
      text.replace(start, atom_end(text, start) - start, kKeywords[c.below(std::size(kKeywords))]);
      break;
    }
    case 11:  // the input cut short
      // The new length runs from 0 to the present size, so the text may become empty or stay
      // whole.
      text.resize(c.below(static_cast<uint32_t>(text.size()) + 1));
      break;
    default: {  // a directive and the include file it names
      static const char* const kNames[] = {"i1", "i2", "i3", "game.mlx", "none"};
      size_t at = any_of(c, layout.line_starts);
      text.insert(at, std::string("@") + kNames[c.below(std::size(kNames))] + "\n");
      if (c.below(2) == 0) text += static_cast<char>(kIncludeSeparator) + generate_statement(c);
      break;
    }
  }
  // Only the string has changed so far, so libFuzzer still gets the original bytes.
  if (text.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace morlix::fuzz
