/*
 * Answers an editor's questions about source text in a parenthesised language: what the cursor
 * stands on, which routine encloses it, where its locals and vocabulary words occur, and whether a
 * spelling can be a new name. Position queries come in two styles. where_in and routine_at work
 * from a stack of open forms, outermost first, while local_uses and word_uses walk the token list.
 * A caller gets a RoutineScope from routine_at and hands it to local_uses with the same text and
 * tokens. The word tables come first because the functions below them classify clauses and names
 * against them.
 */
#include "lsp/grammar.h"

#include <algorithm>

#include "source/language.h"

namespace morlix::lsp {

namespace {

// The result is sorted and free of duplicates, and the transparent comparator lets a string_view
// be looked up without building a string.
template <class Words>
std::set<std::string, std::less<>> set_of(const Words& words) {
  return {words.begin(), words.end()};
}
template <class Words>
std::vector<std::string> list_of(const Words& words) {
  return {words.begin(), words.end()};
}

}  // namespace

// The language's words, from the one list of them (source/language.h).
const std::set<std::string, std::less<>> kStatements = set_of(language::kStatements);
const std::vector<std::string> kObjectClauses = list_of(language::kObjectClauses);
const std::vector<std::string> kActionClauses = list_of(language::kActionClauses);
const std::vector<std::string> kDefaultClauses = list_of(language::kDefaultClauses);
const std::vector<std::string> kModes = list_of(language::kModes);
// Constants come first, then predefined variables, joined once at start-up so that unfit_name can
// search a single list.
const std::vector<std::string> kPredefined = [] {
  std::vector<std::string> names = list_of(language::kConstants);
  names.insert(names.end(), language::kPredefinedVariables.begin(),
               language::kPredefinedVariables.end());
  return names;
}();
const std::set<std::string, std::less<>> kHandlers = set_of(language::kHandlers);

// LSP CompletionItemKind.
int completion_kind(SymbolKind kind, bool is_class) {
  switch (kind) {
    case SymbolKind::kObject:
    case SymbolKind::kClass:
      return is_class || kind == SymbolKind::kClass ? 7 : 12;
    case SymbolKind::kProperty:
      return 10;
    case SymbolKind::kAction:
      return 23;
    case SymbolKind::kFunction:
      return 3;
    case SymbolKind::kMethod:
      return 2;
    case SymbolKind::kVariable:
      return 6;
    case SymbolKind::kConstant:
      return 21;
    case SymbolKind::kHandler:
      break;
  }
  return 1;
}

bool is_builtin(const std::string& word) {
  return language::find_builtin(word) ||
         language::find_word<language::SpecialForm>(word, language::kSpecialForms);
}

bool takes_mode(std::string_view clause) {
  return std::find(kDefaultClauses.begin(), kDefaultClauses.end(), clause) != kDefaultClauses.end();
}

// The order of kinds decides the order of the text; within one kind the entries keep their stored
// order. The rule is put in only once text has been added, so a single match has no separator, and
// an unknown word or unmatched kinds give "".
std::string word_doc(const std::string& word, std::initializer_list<WordKind> kinds) {
  auto found = language_docs().find(word);
  if (found == language_docs().end()) return "";
  std::string text;
  for (WordKind kind : kinds) {
    for (const WordDoc& doc : found->second) {
      if (doc.kind == kind) text += (text.empty() ? "" : "\n\n---\n\n") + doc.markdown;
    }
  }
  return text;
}

// Here the numbers are those of LSP's SymbolKind, used for outlines rather than completion. A
// handler has no case of its own and is shown as a function, 12.
int symbol_kind(SymbolKind kind, bool is_class) {
  switch (kind) {
    case SymbolKind::kObject:
      return is_class ? 5 : 19;
    case SymbolKind::kClass:
      return 5;
    case SymbolKind::kProperty:
      return 7;
    case SymbolKind::kAction:
      return 24;
    case SymbolKind::kFunction:
      return 12;
    case SymbolKind::kMethod:
      return 6;
    case SymbolKind::kVariable:
      return 13;
    case SymbolKind::kConstant:
      return 14;
    case SymbolKind::kHandler:
      break;
  }
  return 12;
}

// Why a spelling cannot be a new name, or "".
std::string unfit_name(const std::string& name) {
  if (name.empty()) return "a name cannot be empty";
  // The length is counted in bytes, so a name with multi-byte characters reaches the limit sooner.
  // The 50 in the message is fixed text and must follow kMaxAtom.
  if (name.size() > kMaxAtom) return "a name is at most 50 characters long";
  for (char c : name) {
    // Where char is signed, a byte above 127 would be negative and count as a blank in the test
    // below; the cast lets such bytes through.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || c == '(' || c == ')' || c == '"' || c == ';' || c == '@' || byte == 127) {
      return "a name cannot hold blanks, parentheses, quotes, \";\" or \"@\"";
    }
  }
  if (is_number(name)) return "a number cannot be a name";
  if (kStatements.count(name) || is_builtin(name) ||
      std::find(kPredefined.begin(), kPredefined.end(), name) != kPredefined.end() ||
      name == "&aux" || name == "self") {
    return "\"" + name + "\" is a word of the language";
  }
  return "";
}

// Works by nesting depth: one open form means the cursor is directly in a statement, two that it
// is in a clause, and more that it is in a phrase or in code. An index of 0 is the head position.
// A place with no special meaning keeps the default role.
Where where_in(const Context& context, const std::set<std::string>& objects) {
  Where where;
  const std::vector<OpenForm>& forms = context.forms;
  if (context.in_string || context.in_comment || forms.empty()) return where;
  const OpenForm& top = forms[0];
  where.statement = top.head;
  // A statement word wins over an object of the same name. With chest in objects, (chest (noun |))
  // is handled like an object statement.
  if (!kStatements.count(top.head) && objects.count(top.head)) where.statement = "object";
  const OpenForm& inner = forms.back();
  where.index = inner.index;
  if (forms.size() == 1) {
    if (inner.index == 0) {
      where.role = Role::kStatementHead;
      return where;
    }
    // Constants in a plain define sit at even indexes: in (define a 1 b |) the cursor is at index
    // 4. When the second element is a form, the statement defines a function and its body begins
    // at index 2.
    const std::string& s = where.statement;
    if (s == "adjective" || s == "preposition" || s == "conjunction" || s == "article" ||
        s == "synonym") {
      where.role = Role::kWords;
    } else if (s == "property") {
      where.role = Role::kPropertyName;
    } else if (s == "define" && !top.second_is_form && inner.index % 2 == 0) {
      where.role = Role::kConstant;
    } else if (s == "define" && top.second_is_form && inner.index >= 2) {
      where.role = Role::kExpression;
      where.routine_form = 0;
    } else if (kHandlers.count(s)) {
      where.role = Role::kExpression;
      where.routine_form = 0;
    }
    return where;
  }

  // Code: the handlers' bodies, a function's body, an action's code clause,
  // a method's body (after its head).
  size_t code_from = SIZE_MAX;
  // code_from is the number of outer forms that are not code themselves, so a form is code once
  // the stack is deeper than that. It stays SIZE_MAX if the statement holds no code here.
  const std::string& s = where.statement;
  if (kHandlers.count(s)) {
    code_from = 1;
    where.routine_form = 0;
  } else if (s == "define" && top.second_is_form) {
    if (forms.size() == 2 && top.index == 1) {
      where.role = Role::kRoutineHead;
      return where;
    }
    code_from = 1;
    where.routine_form = 0;
  } else if (s == "action" || s == "object" || s == "default") {
    const OpenForm& clause = forms[1];
    where.clause = clause.head;
    if (forms.size() == 2) {
      if (clause.index == 0) {
        where.role = Role::kClauseHead;
        return where;
      }
      // Prepositions take words in an action only. Property clauses alternate names and values: in
      // (property size 3), index 1 is a name and index 2 a constant.
      if (clause.head == "noun" || clause.head == "adjective" ||
          (clause.head == "preposition" && s == "action")) {
        where.role = Role::kWords;
      } else if (clause.head == "verb") {
        where.role = Role::kWords;
      } else if (clause.head == "property" || clause.head == "class-property") {
        where.role = clause.index % 2 == 1 ? Role::kPropertyName : Role::kConstant;
      } else if (takes_mode(clause.head)) {
        where.role = Role::kMode;
      } else if (clause.head == "code") {
        where.role = Role::kExpression;
        where.routine_form = 1;
      } else if (clause.head == "method" && clause.index >= 2) {
        where.role = Role::kExpression;
        where.routine_form = 1;
      }
      return where;
    }
    if (clause.head == "verb") {
      where.role = Role::kWords;  // (verb (pick |))
      return where;
    }
    // Depth 3 with the method clause at index 1 is the routine's head, which lists names; forms at
    // later indexes are body code.
    if (clause.head == "method" && forms.size() == 3 && clause.index == 1) {
      where.role = Role::kRoutineHead;
      return where;
    }
    if (clause.head == "code" || clause.head == "method") {
      code_from = 2;
      where.routine_form = 1;
    }
  }
  // From here on clause holds the head of the innermost form, replacing any clause name set above.
  // A cursor at index 0 asks for an operator unless a form already stands there.
  if (code_from == SIZE_MAX || forms.size() <= code_from) return where;
  where.clause = inner.head;
  where.role = inner.index == 0 && !inner.head_is_form ? Role::kExpressionHead : Role::kExpression;
  return where;
}

// Finds the enclosing function or method, then reads its name and locals by scanning tokens from
// its opening parenthesis. Tokens must be sorted by offset, since the start is found by binary
// search. Outside a routine the result is nullopt.
std::optional<RoutineScope> routine_at(const std::string& text, const std::vector<Token>& tokens,
                                       size_t offset) {
  Context context = context_at(text, tokens, offset);
  const std::vector<OpenForm>& forms = context.forms;
  size_t form_index = SIZE_MAX;
  if (!forms.empty() && forms[0].head == "define" && forms[0].second_is_form) form_index = 0;
  // Tested second so that a method clause takes precedence over the outer form.
  if (forms.size() >= 2 && forms[1].head == "method") form_index = 1;
  if (form_index == SIZE_MAX) return std::nullopt;
  RoutineScope scope;
  scope.method = form_index == 1;
  scope.start = forms[form_index].offset;
  // The routine's head: the first form inside the routine's form.
  auto it = std::lower_bound(tokens.begin(), tokens.end(), scope.start,
                             [](const Token& t, size_t at) { return t.offset < at; });
  int depth = 0;
  bool in_head = false, seen_head = false, temporaries = false;
  for (; it != tokens.end(); ++it) {
    if (it->kind == Token::Kind::kOpen) {
      ++depth;
      // Depth 1 is the routine's own form, so the first form at depth 2 is its head; seen_head
      // keeps body forms from being read as another one. From (method (look who &aux n) ...) come
      // the name look, the parameter who and the temporary n.
      if (depth == 2 && !seen_head) in_head = true;
    } else if (it->kind == Token::Kind::kClose) {
      if (depth == 2 && in_head) {
        in_head = false;
        seen_head = true;
      }
      if (--depth == 0) {
        scope.end = it->offset + 1;
        break;
      }
    } else if (it->kind == Token::Kind::kAtom && in_head) {
      std::string atom = lower_case(std::string_view(text).substr(it->offset, it->length));
      if (scope.name.empty()) {
        scope.name = atom;
      } else if (atom == "&aux") {
        temporaries = true;
      } else {
        scope.locals.push_back(Local{atom, temporaries, it->offset});
      }
    }
  }
  // A real end is at least 1, being one past the closing parenthesis, so 0 means the form is still
  // unclosed, as happens while typing. The scope then runs to the end of the text.
  if (scope.end == 0) scope.end = text.size();
  if (scope.method && std::none_of(scope.locals.begin(), scope.locals.end(),
                                   [](const Local& l) { return l.name == "self"; })) {
    // self has no declaring token, hence the SIZE_MAX offset; it must not be used as a position in
    // the text.
    scope.locals.insert(scope.locals.begin(), Local{"self", false, SIZE_MAX});
  }
  return scope;
}

// The pointers refer into tokens and are valid only while that vector is unchanged. name must be
// lower case, because only the text is folded. Matches in the routine's head are included, so the
// declaration is among the results.
std::vector<const Token*> local_uses(const std::string& text, const std::vector<Token>& tokens,
                                     const RoutineScope& scope, const std::string& name) {
  std::vector<const Token*> uses;
  auto it = std::lower_bound(tokens.begin(), tokens.end(), scope.start,
                             [](const Token& t, size_t at) { return t.offset < at; });
  for (; it != tokens.end() && it->offset < scope.end; ++it) {
    if (it->kind == Token::Kind::kAtom && it->length == name.size() &&
        lower_case(std::string_view(text).substr(it->offset, it->length)) == name) {
      uses.push_back(&*it);
    }
  }
  return uses;
}

// Words that agree in their first kWordLength characters, ignoring case, share one key.
std::string word_key(std::string_view word) {
  return lower_case(word.substr(0, kWordLength));
}

// A single pass that tracks the position at depths 1 to 3; deeper atoms are ignored. In (object
// lamp (noun lantern)) the result is lantern, with kind noun and owner lamp. Strings and nested
// forms advance the index too, so a string in head position is not followed by a false head.
std::vector<WordUse> word_uses(std::string_view text, const std::vector<Token>& tokens) {
  static const std::set<std::string, std::less<>> kWordStatements = {
      "adjective", "preposition", "conjunction", "article", "synonym"};
  std::vector<WordUse> uses;
  int depth = 0;
  std::string statement, name, clause;
  size_t index = 0, clause_index = 0, phrase_index = 0;
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::kOpen:
        ++depth;
        if (depth == 1) {
          statement.clear(), name.clear();
          index = 0;
        } else if (depth == 2) {
          clause.clear();
          clause_index = 0;
          ++index;
        } else if (depth == 3) {
          phrase_index = 0;
          ++clause_index;
        }
        break;
      case Token::Kind::kClose:
        // The guard keeps a surplus closing parenthesis from wrapping the depth below zero, so
        // later statements are still read.
        if (depth > 0) --depth;
        break;
      case Token::Kind::kString:
        if (depth == 1) ++index;
        if (depth == 2) ++clause_index;
        break;
      case Token::Kind::kAtom: {
        std::string atom = lower_case(text.substr(token.offset, token.length));
        if (depth == 1) {
          if (index == 0) statement = atom;
          if (index == 1) name = atom;
          if (index > 0 && kWordStatements.count(statement)) {
            uses.push_back({atom, statement, "", token.offset, token.length});
          }
          ++index;
        } else if (depth == 2) {
          if (clause_index++ == 0) {
            clause = atom;
            break;
          }
          // No object list is at hand, so a head that is not a statement word counts as an object,
          // more loosely than in where_in.
          bool object = statement == "object" || !kStatements.count(statement);
          bool action = statement == "action";
          if ((object && (clause == "noun" || clause == "adjective")) ||
              (action && (clause == "verb" || clause == "preposition"))) {
            uses.push_back({atom, clause, name, token.offset, token.length});
          }
        } else if (depth == 3 && statement == "action" && clause == "verb") {
          // phrase_index restarts with each phrase: (verb (pick up)) gives pick as verb and up as
          // verb phrase.
          uses.push_back({atom, phrase_index++ == 0 ? "verb" : "verb phrase", name, token.offset,
                          token.length});
        }
        break;
      }
      case Token::Kind::kComment:
      case Token::Kind::kInclude:
        break;
    }
  }
  return uses;
}

}  // namespace morlix::lsp
