// The editor's model of the language's grammar: the words of the language,
// where in a statement an offset stands (a statement's head, a clause, a
// vocabulary word, code), the routine around it with its arguments and
// temporaries, and the vocabulary words a text gives. It works on one
// document's tokens (syntax.h), so it answers while the text is being typed
// and does not compile; what names mean comes from the game's analysis.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/language_docs.h"
#include "lsp/syntax.h"

namespace morlix::lsp {

extern const std::set<std::string, std::less<>> kStatements;
extern const std::vector<std::string> kObjectClauses;
extern const std::vector<std::string> kActionClauses;
extern const std::vector<std::string> kDefaultClauses;
extern const std::vector<std::string> kModes;
extern const std::vector<std::string> kPredefined;
extern const std::set<std::string, std::less<>> kHandlers;

// The protocol's CompletionItemKind and SymbolKind of a name.
int completion_kind(SymbolKind kind, bool is_class);
int symbol_kind(SymbolKind kind, bool is_class);
// A built-in form or a special form.
bool is_builtin(const std::string& word);
// A clause of an action or of `default` that takes a mode.
bool takes_mode(std::string_view clause);
// The guide's text for a word in the given roles, "" when it has none.
std::string word_doc(const std::string& word, std::initializer_list<WordKind> kinds);
// Why a spelling cannot be a new name, or "".
std::string unfit_name(const std::string& name);

// Where in the language an offset is, for completion and hover.
enum class Role {
  kNone,
  kStatementHead,   // "(|" at the top level
  kClauseHead,      // "(object lamp (|"
  kWords,           // vocabulary words: (noun |), (adjective |), (synonym |)...
  kPropertyName,    // (property |) as a clause, or a statement
  kConstant,        // a constant operand: (define x |), (property p |)
  kMode,            // (direct-object |)
  kRoutineHead,     // (define (|...)  (method (|...)
  kExpressionHead,  // "(|" in code
  kExpression,      // an operand in code
};

struct Where {
  Role role = Role::kNone;
  std::string statement;           // the statement's keyword, "object" for a class statement
  std::string clause;              // the clause, or the head of the innermost form in code
  size_t index = 0;                // of the element in the innermost form
  size_t routine_form = SIZE_MAX;  // index in Context::forms of the routine's form
};
// `objects`: the game's object names (a statement headed by one is an
// object of that class).
Where where_in(const Context& context, const std::set<std::string>& objects);

// An argument or temporary of a routine, from its head form's atoms.
struct Local {
  std::string name;
  bool temporary;
  size_t offset;  // of its declaration; SIZE_MAX for a method's implicit self
};

// The routine around an offset: its head's declared locals and its extent.
struct RoutineScope {
  std::vector<Local> locals;
  std::string name;
  size_t start = 0, end = 0;
  bool method = false;
};
std::optional<RoutineScope> routine_at(const std::string& text, const std::vector<Token>& tokens,
                                       size_t offset);
// The atoms of a routine's text that name one of its locals, the
// declaration included.
std::vector<const Token*> local_uses(const std::string& text, const std::vector<Token>& tokens,
                                     const RoutineScope& scope, const std::string& name);

// A word of the vocabulary where a text gives it: in a noun or adjective
// clause of an object, a verb or preposition clause of an action, or a
// vocabulary statement.
struct WordUse {
  std::string word;   // lower case, as written
  std::string type;   // "noun", "verb", "adjective", ..., "verb phrase" (a phrase's later word)
  std::string owner;  // the object or action that gives it; "" for a statement
  size_t offset;
  size_t length;
};
// In text order, in one pass over the tokens.
std::vector<WordUse> word_uses(std::string_view text, const std::vector<Token>& tokens);
// The data file keeps a word's first six characters: two spellings that
// share them are one word.
inline constexpr size_t kWordLength = 6;
std::string word_key(std::string_view word);

}  // namespace morlix::lsp
