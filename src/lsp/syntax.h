// The shape of one document's text, as the editor features need it: its
// tokens with their byte offsets, and what the form around a position is.
// The compiler reads the same text by the rules of source/tokenizer.h; this
// only finds where things are, in one document, with its comments, without
// following includes (tests/lsp/syntax_test.cpp checks the two agree).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morlix::lsp {

struct Token {
  enum class Kind { kOpen, kClose, kString, kAtom, kComment, kInclude };
  Kind kind;
  size_t offset;
  size_t length;
};

// Tokens as the compiler's reader splits them: an "@" line is an include
// directive, ";" starts a comment where a token could start, strings run to
// their closing quote (a backslash escapes), atoms run to whitespace, a
// parenthesis or a quote. A Ctrl-Z ends the text.
std::vector<Token> tokenize(std::string_view text);

// The compiler keeps the first 50 characters of an atom (kMaxTokenLength).
inline constexpr size_t kMaxAtom = 50;

// Atoms are case-insensitive: names are compared in lower case.
std::string lower_case(std::string_view text);
bool is_number(std::string_view atom);

// The atom at or just before a byte offset, if any.
const Token* atom_at(const std::vector<Token>& tokens, size_t offset);

// The forms open around a byte offset, outermost first: for each its head
// (the first atom after "(", lower case, "" when there is none yet) and how
// many elements precede the offset in it (0: the offset is in the head).
struct OpenForm {
  std::string head;
  size_t index = 0;
  size_t offset = 0;               // of its "("
  bool head_is_form = false;       // "((": the first element is itself a form
  bool second_is_form = false;     // "(define (": so is the second
  std::vector<std::string> atoms;  // the atoms before the offset, lower case
};
struct Context {
  std::vector<OpenForm> forms;
  bool in_string = false;
  bool in_comment = false;
  std::string prefix;  // the part of the atom before the offset, lower case
};
Context context_at(std::string_view text, const std::vector<Token>& tokens, size_t offset);

// The top-level statements: from "(" to its matching ")" (or the end), in
// one pass. A "(" at the start of a line always begins a statement, so a
// form left open while it is typed, or a ")" too many, costs the outline
// one statement, not the rest of the file.
struct Clause {
  size_t start, end;                  // from its "(" to just past its ")"
  std::string head;                   // lower case
  size_t head_offset = 0;             // of its head atom
  size_t first_form_atom = SIZE_MAX;  // the first atom of its first inner form: a method's name
};
struct Statement {
  size_t start;
  size_t end;
  std::string keyword;  // lower case
  std::string name;     // the atom after the keyword, lower case
  size_t name_offset = 0;
  size_t name_length = 0;
  bool name_in_form = false;    // "(define (NAME ...": a function
  std::vector<size_t> atoms;    // indexes into the tokens of its atoms at depth 1
  std::vector<Clause> clauses;  // its forms at depth 2 with a head atom
  bool closed = false;          // its ")" was found
};
std::vector<Statement> statements(std::string_view text, const std::vector<Token>& tokens);

}  // namespace morlix::lsp
