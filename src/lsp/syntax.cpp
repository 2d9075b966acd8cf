/*
 * Turns a document's text into tokens and reads structure off that list. tokenize comes first, and
 * the token list must be passed on with the same text it was made from, because a token holds only
 * an offset and a length. context_at replays the tokens up to an offset with a stack of open
 * forms, while statements walks the whole list counting depth. No state outlives a call, and
 * unbalanced parentheses or unclosed strings still give a result instead of an error.
 */
#include "lsp/syntax.h"

#include <algorithm>

#include "source/tokenizer.h"

namespace morlix::lsp {

static_assert(kMaxAtom == kMaxTokenLength, "the compiler's atoms and the editor's are cut alike");

namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool ends_atom(char c) {
  return is_space(c) || c == '(' || c == ')' || c == '"';
}
constexpr char kCtrlZ = 26;

}  // namespace

// Changes ASCII letters only and byte for byte, so the result is as long as the input.
std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// One leading sign is allowed but needs a digit after it: "-12" is a number, "-" and "" are not.
bool is_number(std::string_view atom) {
  if (!atom.empty() && (atom[0] == '+' || atom[0] == '-')) atom.remove_prefix(1);
  return !atom.empty() &&
         std::all_of(atom.begin(), atom.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  // Without a Ctrl-Z, find gives npos and the minimum is the text's size.
  size_t end = std::min(text.size(), text.find(kCtrlZ));
  size_t i = 0;
  auto line_end = [&](size_t from) { return std::min(end, text.find('\n', from)); };
  while (i < end) {
    char c = text[i];
    bool line_start = i == 0 || text[i - 1] == '\n';
    // An "@" anywhere but at the start of a line falls through to the atom branch.
    if (line_start && c == '@') {
      size_t stop = line_end(i);
      tokens.push_back({Token::Kind::kInclude, i, stop - i});
      i = stop;
    } else if (is_space(c)) {
      ++i;
    } else if (c == ';') {
      size_t stop = line_end(i);
      tokens.push_back({Token::Kind::kComment, i, stop - i});
      i = stop;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Token::Kind::kOpen : Token::Kind::kClose, i, 1});
      ++i;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < end && text[j] != '"')
        j += text[j] == '\\' ? 2 : 1;
      // An escape steps two bytes and may pass the end, and an unclosed string stops at it; the
      // clamp keeps the token inside the text in both cases.
      j = std::min(j + 1, end);
      tokens.push_back({Token::Kind::kString, i, j - i});
      i = j;
    } else {
      size_t j = i;
      // A ";" does not end an atom, so "a;b" is one token. The branches above took every character
      // that ends an atom, so this loop always advances.
      while (j < end && !ends_atom(text[j]))
        ++j;
      tokens.push_back({Token::Kind::kAtom, i, j - i});
      i = j;
    }
  }
  return tokens;
}

const Token* atom_at(const std::vector<Token>& tokens, size_t offset) {
  // The binary search relies on the tokens being in offset order. The result points into the
  // caller's vector and is valid only as long as that is unchanged.
  auto after = std::upper_bound(tokens.begin(), tokens.end(), offset,
                                [](size_t at, const Token& t) { return at < t.offset; });
  if (after == tokens.begin()) return nullptr;
  const Token& token = *(after - 1);
  if (token.kind != Token::Kind::kAtom || offset > token.offset + token.length) return nullptr;
  return &token;
}

Context context_at(std::string_view text, const std::vector<Token>& tokens, size_t offset) {
  Context context;
  for (const Token& token : tokens) {
    if (token.offset >= offset) break;
    size_t token_end = token.offset + token.length;
    // The length test keeps a lone opening quote from passing as its own closing one.
    bool closed_string =
        token.kind == Token::Kind::kString && token.length >= 2 && text[token_end - 1] == '"';
    // The offset inside the token, or at the end of one it would extend.
    if (offset < token_end || (offset == token_end && !closed_string)) {
      switch (token.kind) {
        case Token::Kind::kString:
          context.in_string = true;
          return context;
        case Token::Kind::kComment:
        case Token::Kind::kInclude:
          context.in_comment = true;
          return context;
        case Token::Kind::kAtom:
          // The atom being typed is not counted: at the end of "(getp ob" the prefix is "ob" and
          // the index 1. After a further space the prefix is empty and the index 2.
          context.prefix = lower_case(text.substr(token.offset, offset - token.offset));
          return context;
        case Token::Kind::kOpen:
        case Token::Kind::kClose:
          // Leaves only this switch, so the parenthesis still opens or closes its form below.
          break;  // a parenthesis ends where it starts: the offset is after it
      }
    }
    OpenForm* form = context.forms.empty() ? nullptr : &context.forms.back();
    switch (token.kind) {
      case Token::Kind::kOpen:
        if (form) {
          // A nested form counts as an element of its parent as soon as it opens. The parent is
          // updated before the push below, which may move the forms and leave this pointer
          // dangling.
          if (form->index == 0) form->head_is_form = true;
          if (form->index == 1) form->second_is_form = true;
          ++form->index;
        }
        context.forms.push_back(OpenForm{"", 0, token.offset, false, false, {}});
        break;
      case Token::Kind::kClose:
        if (form) context.forms.pop_back();
        break;
      case Token::Kind::kString:
        if (form) ++form->index;
        break;
      case Token::Kind::kAtom:
        if (form) {
          std::string atom = lower_case(text.substr(token.offset, token.length));
          if (form->index == 0) form->head = atom;
          // The head is in the list too, but strings and nested forms only raise the index, so an
          // atom's place here can be lower than its element number.
          form->atoms.push_back(std::move(atom));
          ++form->index;
        }
        break;
      case Token::Kind::kComment:
      case Token::Kind::kInclude:
        break;
    }
  }
  return context;
}

std::vector<Statement> statements(std::string_view text, const std::vector<Token>& tokens) {
  std::vector<Statement> result;
  int depth = 0;
  Clause* clause = nullptr;
  size_t last_end = 0;
  auto at_line_start = [&](size_t offset) { return offset == 0 || text[offset - 1] == '\n'; };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Kind::kOpen && depth > 0 && at_line_start(token.offset)) {
      // last_end still belongs to the previous token, as it is updated only after this check. With
      // depth back at 0, the "(" then opens a new statement below.
      result.back().end = last_end;  // never closed: it ends where its text does
      depth = 0;
    }
    last_end = token.offset + token.length;
    if (token.kind == Token::Kind::kOpen) {
      if (depth++ == 0) {
        clause = nullptr;
        // The end is provisional until the matching ")" or a recovery at a line start replaces it.
        Statement statement{token.offset, text.size(), "", "", 0, 0, false, {}, {}, false};
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::kAtom) {
          const Token& keyword = tokens[i + 1];
          statement.keyword = lower_case(text.substr(keyword.offset, keyword.length));
          // The name: the next atom, or the first atom of "(define (NAME ...".
          size_t j = i + 2;
          if (j < tokens.size() && tokens[j].kind == Token::Kind::kOpen) {
            ++j;
            statement.name_in_form = true;
          }
          if (j < tokens.size() && tokens[j].kind == Token::Kind::kAtom) {
            statement.name = lower_case(text.substr(tokens[j].offset, tokens[j].length));
            statement.name_offset = tokens[j].offset;
            statement.name_length = tokens[j].length;
          }
        }
        result.push_back(std::move(statement));
      } else if (depth == 2) {
        Statement& statement = result.back();
        clause = nullptr;
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::kAtom) {
          const Token& head = tokens[i + 1];
          statement.clauses.push_back(Clause{token.offset, text.size(),
                                             lower_case(text.substr(head.offset, head.length)),
                                             head.offset, SIZE_MAX});
          // Points into the statement's clauses; each new form at depth 1 or 2 clears it before
          // the vectors can grow.
          clause = &statement.clauses.back();
        }
      } else if (depth == 3 && clause && clause->first_form_atom == SIZE_MAX &&
                 i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::kAtom) {
        // An index into the tokens, not a byte offset. For "(instance a (method (foo x)))" it is
        // that of "foo"; later inner forms leave it alone.
        clause->first_form_atom = i + 1;
      }
    } else if (token.kind == Token::Kind::kClose) {
      if (depth == 2 && clause) {
        clause->end = token.offset + 1;
        clause = nullptr;
      }
      // A stray ")" at depth 0 is ignored, so depth never goes negative.
      if (depth > 0 && --depth == 0) {
        result.back().end = token.offset + 1;
        result.back().closed = true;
      }
    } else if (token.kind == Token::Kind::kAtom && depth == 1) {
      result.back().atoms.push_back(i);
    }
  }
  return result;
}

}  // namespace morlix::lsp
