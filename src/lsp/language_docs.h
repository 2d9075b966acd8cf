// What the language's guide (docs/language.md, built into the program) says
// about each keyword, clause, built-in, special form and predefined name:
// the hover text and completion documentation of the editor.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace morlix::lsp {

enum class WordKind { kStatement, kClause, kBuiltin, kSpecialForm, kPredefined, kMode };

struct WordDoc {
  WordKind kind;
  std::string markdown;
};

// Parsed from a guide's Markdown; the words by name, each with what it is
// in each role (`property` is a statement and a clause).
std::map<std::string, std::vector<WordDoc>> parse_language_docs(std::string_view markdown);

// The words of the guide built into this program, parsed once.
const std::map<std::string, std::vector<WordDoc>>& language_docs();

// The guide itself, as built in.
std::string_view language_guide();

}  // namespace morlix::lsp
