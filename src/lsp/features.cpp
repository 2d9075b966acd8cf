// The editor features over a game's analysis: definition, references,
// hover, completion, the outline of a document, and rename.
#include <algorithm>
#include <set>

#include "lsp/language_docs.h"
#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// Two places depend on this limit: name_at cuts a spelling to its first 50 characters before any
// lookup, so a 60-character atom is looked up by its first 50, and unfit_name refuses a longer new
// name. The text of unfit_name's message repeats the number and must change with it.
constexpr size_t kMaxAtom = 50;

// Besides being offered by completion, this set decides what a form's head means: a head found
// here is a keyword even when an object has the same name. unfit_name also refuses these words as
// new names.
const std::set<std::string, std::less<>> kStatements = {
    "adventure", "adjective", "preposition", "conjunction", "article", "synonym",
    "define",    "variable",  "property",    "default",     "init",    "update",
    "before",    "after",     "error",       "action",      "object"};
const std::vector<std::string> kObjectClauses = {"noun", "adjective", "property", "class-property",
                                                 "method"};
const std::vector<std::string> kActionClauses = {"verb",          "preposition",     "actor",
                                                 "direct-object", "indirect-object", "code"};
const std::vector<std::string> kDefaultClauses = {"actor", "direct-object", "indirect-object"};
const std::vector<std::string> kModes = {"required", "forbidden", "optional"};
// Completion offers these wherever a constant or an operand is expected, and unfit_name refuses
// them as new names. They have no entry of their own in the analysis lookups here, so hover
// explains them from the language docs.
const std::vector<std::string> kPredefined = {"t",        "nil",        "$actor",   "$action",
                                              "$dobject", "$ndobjects", "$iobject", "$ocount"};
// These statements have no head form and no name: code follows the keyword directly. where_in
// therefore treats everything after the keyword as code, and document_symbol lists the statement
// under its keyword.
const std::set<std::string, std::less<>> kHandlers = {"init", "update", "before", "after", "error"};

const char* kind_name(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::kObject:
      return "object";
    case SymbolKind::kProperty:
      return "property";
    case SymbolKind::kAction:
      return "action";
    case SymbolKind::kFunction:
      return "function";
    case SymbolKind::kMethod:
      return "method";
    case SymbolKind::kVariable:
      return "variable";
    case SymbolKind::kConstant:
      return "constant";
  }
  return "name";
}

// LSP CompletionItemKind.
int completion_kind(SymbolKind kind, bool is_class) {
  switch (kind) {
    case SymbolKind::kObject:
      // An object that serves as a class is shown with the protocol's Class kind, any other object
      // with its Value kind.
      return is_class ? 7 : 12;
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
  }
  return 1;
}

// A word can carry several docs, one for each way it is used, so one entry of a callable kind is
// enough. Special forms count too: hover and unfit_name treat both kinds alike.
bool is_builtin(const std::string& word) {
  auto found = language_docs().find(word);
  if (found == language_docs().end()) return false;
  return std::any_of(found->second.begin(), found->second.end(), [](const WordDoc& doc) {
    return doc.kind == WordKind::kBuiltin || doc.kind == WordKind::kSpecialForm;
  });
}

// The order of the kinds list is the order of the sections in the result, with a rule between two
// sections. The result is empty when the word has no doc of the wanted kinds, which hover's answer
// turns into a null reply.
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

// The answer of where_in. The index counts from 0 at the head of the innermost form, so in "(send
// lamp |)" it is 2.
struct Where {
  Role role = Role::kNone;
  std::string statement;           // the statement's keyword, "object" for a class statement
  std::string clause;              // the clause, or the head of the innermost form in code
  size_t index = 0;                // of the element in the innermost form
  size_t routine_form = SIZE_MAX;  // index in Context::forms of the routine's form
};

// Classifies by nesting depth: forms[0] is the statement, forms[1] a clause or a routine's head,
// and forms.back() the form directly around the offset. The role stays kNone inside strings and
// comments, outside all forms, and in shapes the cases below do not name. The objects set is what
// lets a statement headed by a class name be told from an unknown word.
Where where_in(const Context& context, const std::set<std::string>& objects) {
  Where where;
  const std::vector<OpenForm>& forms = context.forms;
  if (context.in_string || context.in_comment || forms.empty()) return where;
  const OpenForm& top = forms[0];
  where.statement = top.head;
  // A statement may be headed by the name of an object instead of a keyword. It has the same
  // clauses as "object", so it is given that keyword and the later cases need no separate branch.
  if (!kStatements.count(top.head) && objects.count(top.head)) where.statement = "object";
  const OpenForm& inner = forms.back();
  where.index = inner.index;
  if (forms.size() == 1) {
    if (inner.index == 0) {
      where.role = Role::kStatementHead;
      return where;
    }
    // The offset is directly inside the statement. A define whose second element is an atom holds
    // name and value pairs: in "(define a 1 b |)" the offset has index 4, which is even, so a
    // constant is wanted, while index 3 is a name being declared and gets no role. With a form as
    // second element it is a function, whose body starts at index 2.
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
  const std::string& s = where.statement;
  // code_from is the position in forms of the outermost form that counts as code; that form and
  // those nested in it are expressions. For "(init (print |))" it is 1, because forms[0] is the
  // handler itself.
  if (kHandlers.count(s)) {
    code_from = 1;
    where.routine_form = 0;
  } else if (s == "define" && top.second_is_form) {
    // With two forms open and the statement at element 1, the offset is in "(define (f |) ...)",
    // where names are being declared. This has to be tested before code_from is set, or the head
    // would be taken for a call.
    if (forms.size() == 2 && top.index == 1) {
      where.role = Role::kRoutineHead;
      return where;
    }
    code_from = 1;
    where.routine_form = 0;
  } else if (s == "action" || s == "object" || s == "default") {
    // At least two forms are open here, since a single one was dealt with above, so forms[1]
    // exists.
    const OpenForm& clause = forms[1];
    where.clause = clause.head;
    if (forms.size() == 2) {
      if (clause.index == 0) {
        where.role = Role::kClauseHead;
        return where;
      }
      // A property clause holds name and value pairs after its head: in "(property size 3 weight
      // |)" the offset has index 4, which is even, so a constant is wanted, while 1 and 3 are
      // property names. A method clause becomes code only from index 2, after its head form.
      // "preposition" takes words in an action alone.
      if (clause.head == "noun" || clause.head == "adjective" ||
          (clause.head == "preposition" && s == "action")) {
        where.role = Role::kWords;
      } else if (clause.head == "verb") {
        where.role = Role::kWords;
      } else if (clause.head == "property" || clause.head == "class-property") {
        where.role = clause.index % 2 == 1 ? Role::kPropertyName : Role::kConstant;
      } else if (clause.head == "actor" || clause.head == "direct-object" ||
                 clause.head == "indirect-object") {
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
    // Element 1 of a method clause is its head form, with the method's name and arguments. It must
    // be caught before the code test below, which would otherwise take that form for an
    // expression.
    if (clause.head == "method" && forms.size() == 3 && clause.index == 1) {
      where.role = Role::kRoutineHead;
      return where;
    }
    // The statement is forms[0] and the clause forms[1], so code begins one level deeper than in a
    // function or a handler.
    if (clause.head == "code" || clause.head == "method") {
      code_from = 2;
      where.routine_form = 1;
    }
  }
  // A code_from still at SIZE_MAX means that this nesting holds no code, as with a form inside a
  // noun clause, and the role stays kNone. Otherwise the clause becomes the head of the innermost
  // form, which completion needs to recognise getp, setp and send.
  if (code_from == SIZE_MAX || forms.size() <= code_from) return where;
  where.clause = inner.head;
  where.role = inner.index == 0 && !inner.head_is_form ? Role::kExpressionHead : Role::kExpression;
  return where;
}

// The arguments and temporaries of a routine, from its head form's atoms.
struct Local {
  std::string name;
  // True for the names that follow "&aux" in the head, false for the arguments before it.
  bool temporary;
  // SIZE_MAX marks the implied "self" of a method, which is declared nowhere in the text. Code
  // that turns this offset into a range must test for that value first, as definition does.
  size_t offset;  // of its declaration
};

}  // namespace

// The routine around an offset: its head's declared locals and its extent.
struct RoutineScope {
  // In the order of the head, except that an implied "self" is put in front.
  std::vector<Local> locals;
  std::string name;
  // Offsets into the text: start is the routine's opening parenthesis, and end is one past its
  // closing one, or the text's size when the form is left open.
  size_t start = 0, end = 0;
  bool method = false;
};

// Finds the function or method around an offset from the document's tokens alone, without the
// game's analysis, so it also works in text that does not compile. There is no result outside a
// function or a method: handlers and action code declare no locals. The tokens must be in offset
// order for the binary search below.
static std::optional<RoutineScope> routine_at(const std::string& text,
                                              const std::vector<Token>& tokens, size_t offset) {
  Context context = context_at(text, tokens, offset);
  const std::vector<OpenForm>& forms = context.forms;
  size_t form_index = SIZE_MAX;
  if (!forms.empty() && forms[0].head == "define" && forms[0].second_is_form) form_index = 0;
  if (forms.size() >= 2 && forms[1].head == "method") form_index = 1;
  if (form_index == SIZE_MAX) return std::nullopt;
  RoutineScope scope;
  scope.method = form_index == 1;
  scope.start = forms[form_index].offset;
  // The routine's head: the first form inside the routine's form.
  auto it = std::lower_bound(tokens.begin(), tokens.end(), scope.start,
                             [](const Token& t, size_t at) { return t.offset < at; });
  // Depth is counted from the routine's own parenthesis, which makes it 1, so the first form to
  // reach depth 2 is the head. seen_head keeps later forms of the body from being read as another
  // head.
  int depth = 0;
  bool in_head = false, seen_head = false, temporaries = false;
  for (; it != tokens.end(); ++it) {
    if (it->kind == Token::Kind::kOpen) {
      ++depth;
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
      // The first atom of the head is the routine's name and the others are locals. "(define (add
      // a b &aux sum) ...)" gives the name add, the arguments a and b and the temporary sum;
      // "&aux" itself is not a local.
      if (scope.name.empty()) {
        scope.name = atom;
      } else if (atom == "&aux") {
        temporaries = true;
      } else {
        scope.locals.push_back(Local{atom, temporaries, it->offset});
      }
    }
  }
  // The form is not closed, as happens while it is being typed, so it is taken to reach the end of
  // the text. Zero can mean "not found" because a real end is at least one past an offset.
  if (scope.end == 0) scope.end = text.size();
  // A method can use "self" without declaring it. An explicit declaration is kept instead, since
  // it has a real offset to jump to.
  if (scope.method && std::none_of(scope.locals.begin(), scope.locals.end(),
                                   [](const Local& l) { return l.name == "self"; })) {
    scope.locals.insert(scope.locals.begin(), Local{"self", false, SIZE_MAX});
  }
  return scope;
}

// The common first step of the requests that act on a name. The result is lower case and cut to
// kMaxAtom, the form in which it is compared with the analysis, while the token handed back
// through atom still covers the whole spelling. Numbers are not names and give nothing, and atom
// is then left untouched.
std::optional<std::string> Server::name_at(const Place& place, const Token** atom) {
  const Token* token = atom_at(place.text->tokens(), place.offset);
  if (!token) return std::nullopt;
  std::string_view spelled =
      std::string_view(place.text->text).substr(token->offset, token->length);
  if (is_number(spelled)) return std::nullopt;
  if (atom) *atom = token;
  return lower_case(spelled.substr(0, kMaxAtom));
}

json Server::definition(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  // Locals are tried first because they hide a declaration of the game with the same name. The
  // implied "self" has no place in the text, so it is passed over and the search goes on among the
  // game's definitions.
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    for (const Local& local : scope->locals) {
      if (local.name == *name && local.offset != SIZE_MAX) {
        return json{{"uri", at.uri},
                    {"range", range_of(*at.text, local.offset, local.offset + local.name.size())}};
      }
    }
  }
  GameState& state = game_of(at.uri);
  json locations = json::array();
  for (const Definition& definition : state.analysis.definitions) {
    if (definition.name == *name) locations.push_back(location(definition.where));
  }
  // A name can be declared several times, for instance a method in several objects. One place is
  // sent as a plain location and several as an array, both of which the protocol accepts.
  if (locations.empty()) return nullptr;
  return locations.size() == 1 ? locations[0] : locations;
}

json Server::references(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  // A request that does not say whether to include the declaration is answered with it.
  bool declaration = true;
  if (auto context = params.find("context"); context != params.end() && context->is_object()) {
    declaration = context->value("includeDeclaration", true);
  }
  json locations = json::array();
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    auto local = std::find_if(scope->locals.begin(), scope->locals.end(),
                              [&](const Local& l) { return l.name == *name; });
    // A local has meaning only inside its routine, so its uses are the atoms between the scope's
    // start and end with the same lower-case spelling, and the game's analysis is not consulted.
    if (local != scope->locals.end()) {
      for (const Token& token : at.text->tokens()) {
        if (token.kind != Token::Kind::kAtom || token.offset < scope->start ||
            token.offset >= scope->end) {
          continue;
        }
        if (lower_case(std::string_view(at.text->text).substr(token.offset, token.length)) !=
            *name) {
          continue;
        }
        // For the implied "self" the offset is SIZE_MAX, which no token has, so nothing is
        // dropped.
        if (!declaration && token.offset == local->offset) continue;
        locations.push_back(
            {{"uri", at.uri},
             {"range", range_of(*at.text, token.offset, token.offset + token.length)}});
      }
      return locations;
    }
  }
  GameState& state = game_of(at.uri);
  // Keyed by position, so a place recorded both as a definition and as a reference, or recorded
  // twice, is listed once.
  std::set<std::tuple<std::string, int, int>> seen;
  auto add = [&](const Span& span) {
    if (seen.insert({span.file, span.line, span.column}).second) {
      locations.push_back(location(span));
    }
  };
  // When the declaration is not wanted, a reference at the same position as a definition must be
  // left out too. This set has to be complete before the references are walked.
  std::set<std::tuple<std::string, int, int>> definitions;
  for (const Definition& definition : state.analysis.definitions) {
    if (definition.name != *name) continue;
    definitions.insert({definition.where.file, definition.where.line, definition.where.column});
    if (declaration) add(definition.where);
  }
  for (const Reference& reference : state.analysis.references) {
    if (reference.name != *name) continue;
    if (!declaration &&
        definitions.count({reference.where.file, reference.where.line, reference.where.column})) {
      continue;
    }
    add(reference.where);
  }
  return locations;
}

// Tries the meanings of a word from the most specific to the most general: its part in the syntax
// at this place, a local, the game's declarations, and last the language docs whatever the place.
json Server::hover(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  json range = range_of(*at.text, atom->offset, atom->offset + atom->length);
  auto answer = [&](const std::string& markdown) -> json {
    if (markdown.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range}};
  };

  GameState& state = game_of(at.uri);
  std::set<std::string> objects;
  for (const Definition& d : state.analysis.definitions) {
    if (d.kind == SymbolKind::kObject) objects.insert(d.name);
  }
  // Taken at the atom's first character and not at the cursor, so the role is the same wherever in
  // the word the cursor stands.
  Context context = context_at(at.text->text, at.text->tokens(), atom->offset);
  Where where = where_in(context, objects);
  // Clause and mode words are answered here in every case, with null if they have no doc. A
  // statement's head or a call's head can also be a name of the game, so those go on to the
  // lookups below when the language does not claim them.
  switch (where.role) {
    case Role::kStatementHead:
      if (kStatements.count(*name)) return answer(word_doc(*name, {WordKind::kStatement}));
      break;
    case Role::kClauseHead:
      return answer(word_doc(*name, {WordKind::kClause}));
    case Role::kExpressionHead:
      if (is_builtin(*name)) {
        return answer(word_doc(*name, {WordKind::kBuiltin, WordKind::kSpecialForm}));
      }
      break;
    case Role::kMode:
      return answer(word_doc(*name, {WordKind::kMode}));
    default:
      break;
  }

  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    for (const Local& local : scope->locals) {
      if (local.name != *name) continue;
      std::string what = local.name == "self" && local.offset == SIZE_MAX
                             ? "the object the message was sent to"
                             : std::string(local.temporary ? "temporary" : "argument") + " of " +
                                   (scope->method ? "method" : "function") + " `" + scope->name +
                                   "`";
      return answer("**" + std::string(local.temporary ? "temporary" : "argument") + "** `" +
                    local.name + "`: " + what);
    }
  }
  std::string text;
  for (const Definition& d : state.analysis.definitions) {
    if (d.name != *name) continue;
    if (!text.empty()) text += "\n\n---\n\n";
    text += "**" +
            std::string(d.kind == SymbolKind::kObject && d.is_class ? "class" : kind_name(d.kind)) +
            "** `" + d.name + "`";
    // A constant's number is its value, other kinds show it as their number, and a method shows
    // none. A constant max of 10 reads "**constant** `max` = 10", an object lamp numbered 3 reads
    // "**object** `lamp`, number 3".
    if (d.kind == SymbolKind::kConstant) {
      text += " = " + std::to_string(d.number);
    } else if (d.kind != SymbolKind::kMethod) {
      text += ", number " + std::to_string(d.number);
    }
    if (!d.owner.empty()) text += ", of `" + d.owner + "`";
    if (d.kind == SymbolKind::kObject) {
      if (!d.class_name.empty()) text += "\n\nclass: `" + d.class_name + "`";
      if (!d.properties.empty()) {
        text += "\n\nproperties:";
        for (const std::string& property : d.properties)
          text += "\n- `" + property + "`";
      }
    }
  }
  if (!text.empty()) return answer(text);
  std::string doc = word_doc(*name, {WordKind::kPredefined});
  if (doc.empty()) {
    doc = word_doc(*name, {WordKind::kStatement, WordKind::kClause, WordKind::kBuiltin,
                           WordKind::kSpecialForm, WordKind::kMode});
  }
  return answer(doc);
}

// Works out what the language expects at the cursor and offers only names that fit there. The
// candidates pass through add, which filters by the typed prefix and drops repeated labels.
json Server::completion(const json& params) {
  Place at = place(params);
  GameState& state = game_of(at.uri);
  Context context = context_at(at.text->text, at.text->tokens(), at.offset);
  std::set<std::string> objects;
  for (const Definition& d : state.analysis.definitions) {
    if (d.kind == SymbolKind::kObject) objects.insert(d.name);
  }
  Where where = where_in(context, objects);

  // The atom being typed is replaced whole.
  size_t start = at.offset - std::min(at.offset, context.prefix.size());
  // The range runs from the start of the typed prefix to the cursor: at offset 12 with the prefix
  // "lam" it covers 9 to 12. The std::min above keeps the unsigned subtraction from wrapping
  // around.
  json edit_range = range_of(*at.text, start, at.offset);
  json items = json::array();
  std::set<std::string> seen;
  auto add = [&](const std::string& label, int kind, const std::string& detail,
                 const std::string& doc = "") {
    // The first call for a label wins, so the order of the calls below decides which detail is
    // shown. In an expression the locals are added first, and an argument that shares its name
    // with a property appears as an argument.
    if (!label.starts_with(context.prefix) || !seen.insert(label).second) return;
    json item = {{"label", label},
                 {"kind", kind},
                 {"textEdit", {{"range", edit_range}, {"newText", label}}}};
    if (!detail.empty()) item["detail"] = detail;
    if (!doc.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", doc}};
    items.push_back(std::move(item));
  };
  auto add_words = [&](const std::vector<std::string>& words, WordKind kind, const char* detail) {
    for (const std::string& word : words)
      add(word, 14, detail, word_doc(word, {kind}));
  };
  auto add_names = [&](auto&& accept) {
    for (const Definition& d : state.analysis.definitions) {
      if (accept(d)) add(d.name, completion_kind(d.kind, d.is_class), kind_name(d.kind));
    }
  };
  auto add_locals = [&] {
    if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
      for (const Local& local : scope->locals) {
        add(local.name, 6, local.temporary ? "temporary" : "argument");
      }
    }
  };

  switch (where.role) {
    case Role::kNone:
    case Role::kRoutineHead:
      break;
    case Role::kStatementHead:
      for (const std::string& keyword : kStatements) {
        add(keyword, 14, "statement", word_doc(keyword, {WordKind::kStatement}));
      }
      // An object's name can head a statement too, declaring an object of that class.
      add_names([](const Definition& d) { return d.kind == SymbolKind::kObject; });
      break;
    case Role::kClauseHead:
      add_words(where.statement == "action"    ? kActionClauses
                : where.statement == "default" ? kDefaultClauses
                                               : kObjectClauses,
                WordKind::kClause, "clause");
      break;
    case Role::kWords:
      for (const std::string& word : state.analysis.words)
        add(word, 1, "word");
      break;
    case Role::kPropertyName:
      add_names([](const Definition& d) { return d.kind == SymbolKind::kProperty; });
      break;
    case Role::kMode:
      add_words(kModes, WordKind::kMode, "mode");
      break;
    case Role::kConstant:
      add_names([](const Definition&) { return true; });
      for (const std::string& name : kPredefined) {
        add(name, 21, "predefined", word_doc(name, {WordKind::kPredefined}));
      }
      break;
    case Role::kExpressionHead:
      for (const auto& [word, docs] : language_docs()) {
        for (const WordDoc& doc : docs) {
          if (doc.kind == WordKind::kBuiltin) add(word, 3, "built-in", doc.markdown);
          if (doc.kind == WordKind::kSpecialForm) add(word, 14, "special form", doc.markdown);
        }
      }
      add_names([](const Definition& d) { return d.kind == SymbolKind::kFunction; });
      add_locals();
      break;
    case Role::kExpression: {
      // The message of a send, the property of getp and setp: properties.
      bool property_slot =
          ((where.clause == "getp" || where.clause == "setp" || where.clause == "send") &&
           where.index == 2) ||
          (where.clause == "send-super" && where.index == 1);
      // In "(send lamp |)" the head has index 0 and lamp index 1, so the message is element 2.
      // send-super has no receiver before its message, which is therefore element 1. Only names
      // that can stand there are offered, and the locals and constants below are skipped.
      if (property_slot) {
        add_names([](const Definition& d) {
          return d.kind == SymbolKind::kProperty || d.kind == SymbolKind::kMethod;
        });
        break;
      }
      add_locals();
      for (const std::string& name : kPredefined) {
        add(name, name == "t" || name == "nil" ? 21 : 6, "predefined",
            word_doc(name, {WordKind::kPredefined}));
      }
      add_names([](const Definition& d) { return d.kind != SymbolKind::kMethod; });
      break;
    }
  }
  // The list already holds every match for the prefix, so the editor may narrow it as typing goes
  // on without asking again.
  return {{"isIncomplete", false}, {"items", items}};
}

// Builds the outline from the statements in the text and uses the analysis only to add numbers and
// to recognise classes. A document that belongs to no known game still gets an outline, without
// those details.
json Server::document_symbol(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  std::map<std::string, const Definition*> defined;
  std::set<std::string> objects;
  if (game_of_.count(path_of(uri))) {
    for (const Definition& d : game_of(uri).analysis.definitions) {
      // The first definition of a name is kept when there are several. The stored pointers lead
      // into the game's analysis, so the game must not be compiled again while they are in use.
      defined.try_emplace(d.name, &d);
      if (d.kind == SymbolKind::kObject) objects.insert(d.name);
    }
  }
  const std::string& source = text->text;
  json symbols = json::array();
  auto symbol = [&](const std::string& name, int kind, const std::string& detail, size_t start,
                    size_t end, size_t name_start, size_t name_end) {
    // The protocol does not allow an empty symbol name, and a statement still being typed may not
    // have one yet.
    json item = {{"name", name.empty() ? "(unnamed)" : name},
                 {"kind", kind},
                 {"range", range_of(*text, start, end)},
                 {"selectionRange", range_of(*text, name_start, name_end)}};
    if (!detail.empty()) item["detail"] = detail;
    return item;
  };
  // Depth is relative to start. From a statement's opening parenthesis, depth 1 holds the keyword
  // and its direct operands and depth 2 the atoms directly inside its clauses. Starting inside a
  // form shifts this by one, which the method lookup below relies on.
  auto atoms_in = [&](size_t start, size_t end, int at_depth) {
    std::vector<const Token*> atoms;
    int depth = 0;
    for (const Token& token : text->tokens()) {
      if (token.offset < start || token.offset >= end) continue;
      if (token.kind == Token::Kind::kOpen) ++depth;
      if (token.kind == Token::Kind::kClose) --depth;
      if (token.kind == Token::Kind::kAtom && depth == at_depth) atoms.push_back(&token);
    }
    return atoms;
  };
  auto atom_text = [&](const Token* token) {
    return lower_case(std::string_view(source).substr(token->offset, token->length));
  };
  for (const Statement& s : statements(source, text->tokens())) {
    size_t name_end = s.name_offset + s.name_length;
    auto number = [&](const std::string& name) {
      auto found = defined.find(name);
      return found == defined.end() ? std::string()
                                    : std::string(kind_name(found->second->kind)) + " " +
                                          std::to_string(found->second->number);
    };
    if (s.keyword == "adventure") {
      symbols.push_back(symbol(s.name, 2, "adventure", s.start, s.end, s.name_offset, name_end));
    } else if (s.keyword == "object" ||
               (!kStatements.count(s.keyword) && objects.count(s.keyword))) {
      bool is_class = defined.count(s.name) && defined[s.name]->is_class;
      std::string detail = s.keyword == "object" ? number(s.name) : "of class " + s.keyword;
      json item =
          symbol(s.name, is_class ? 5 : 19, detail, s.start, s.end, s.name_offset, name_end);
      // Its methods, as children.
      json children = json::array();
      std::vector<const Token*> clause_heads = atoms_in(s.start, s.end, 2);
      for (size_t i = 0; i < clause_heads.size(); ++i) {
        if (atom_text(clause_heads[i]) != "method") continue;
        // Counting begins at the word "method", already inside the clause's parenthesis, so the
        // head form is at depth 1 and not 3. In "(method (take who) ...)" the first atom found is
        // take, the method's name.
        std::vector<const Token*> head = atoms_in(clause_heads[i]->offset, s.end, 1);
        if (head.empty()) continue;
        const Token* method_name = head[0];
        size_t clause_start = clause_heads[i]->offset - 1;
        size_t clause_end = i + 1 < clause_heads.size() ? clause_heads[i + 1]->offset - 1 : s.end;
        children.push_back(symbol(atom_text(method_name), 6, "method", clause_start, clause_end,
                                  method_name->offset, method_name->offset + method_name->length));
      }
      if (!children.empty()) item["children"] = children;
      symbols.push_back(std::move(item));
    } else if (s.keyword == "action") {
      symbols.push_back(
          symbol(s.name, 24, number(s.name), s.start, s.end, s.name_offset, name_end));
    } else if (s.keyword == "define") {
      std::vector<const Token*> atoms = atoms_in(s.start, s.end, 1);
      // A define is a function when its name comes before the second atom directly in the
      // statement. In "(define (f x) 1)" the name f precedes the 1; in "(define max 10)" the
      // second atom is max itself, so the statement holds constants.
      bool function = s.name_offset > 0 && !atoms.empty() &&
                      (atoms.size() < 2 || atoms[1]->offset > s.name_offset);
      if (function) {
        symbols.push_back(
            symbol(s.name, 12, number(s.name), s.start, s.end, s.name_offset, name_end));
      } else {
        // Element 0 is the keyword, then names and values take turns: "(define a 1 b 2)" has its
        // names at 1 and 3. Each constant gets the whole statement as its range and its own atom
        // as the selection.
        for (size_t i = 1; i < atoms.size(); i += 2) {
          const Token* name = atoms[i];
          symbols.push_back(symbol(atom_text(name), 14, number(atom_text(name)), s.start, s.end,
                                   name->offset, name->offset + name->length));
        }
      }
    } else if (s.keyword == "variable" || s.keyword == "property") {
      std::vector<const Token*> atoms = atoms_in(s.start, s.end, 1);
      for (size_t i = 1; i < atoms.size(); ++i) {
        const Token* name = atoms[i];
        symbols.push_back(symbol(atom_text(name), s.keyword == "variable" ? 13 : 7,
                                 number(atom_text(name)), s.start, s.end, name->offset,
                                 name->offset + name->length));
      }
    } else if (kHandlers.count(s.keyword)) {
      // A handler has no name, so the keyword, one character past the opening parenthesis, is what
      // the editor selects.
      size_t keyword_offset = s.start + 1;
      symbols.push_back(symbol(s.keyword, 12, "handler", s.start, s.end, keyword_offset,
                               keyword_offset + s.keyword.size()));
    }
  }
  return symbols;
}

namespace {

// Why a spelling cannot be a new name, or "".
std::string unfit_name(const std::string& name) {
  // Expects the name in lower case, as rename passes it, because the word lists it is compared
  // with are in lower case.
  if (name.empty()) return "a name cannot be empty";
  if (name.size() > kMaxAtom) return "a name is at most 50 characters long";
  for (char c : name) {
    // Where char is signed, the bytes of a non-ASCII letter are negative and would pass for blanks
    // in the comparison with ' '. As unsigned values they are above 127 and are allowed.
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

}  // namespace

json Server::prepare_rename(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  GameState& state = game_of(at.uri);
  // Only names declared in the game's analysis can be renamed. The null reply tells the editor so
  // before it asks for a new name.
  bool declared = std::any_of(state.analysis.definitions.begin(), state.analysis.definitions.end(),
                              [&](const Definition& d) { return d.name == *name; });
  if (!declared) return nullptr;
  return {{"range", range_of(*at.text, atom->offset, atom->offset + atom->length)},
          {"placeholder", std::string_view(at.text->text).substr(atom->offset, atom->length)}};
}

// Checks the new name, edits a copy of every file concerned, compiles that copy and returns the
// edits only if the result matches the game as it was. Each refusal is an error with its reason,
// so the editor never receives part of a rename.
json Server::rename(const json& params) {
  Place at = place(params);
  std::string new_spelling = string_member(params, "newName");
  std::optional<std::string> name = name_at(at);
  if (!name) throw RequestError{ErrorCode::kRequestFailed, "there is no name here to rename"};
  GameState& state = game_of(at.uri);
  const Analysis& analysis = state.analysis;
  if (std::none_of(analysis.definitions.begin(), analysis.definitions.end(),
                   [&](const Definition& d) { return d.name == *name; })) {
    throw RequestError{ErrorCode::kRequestFailed,
                       "\"" + *name + "\" is not a name declared in this game"};
  }
  std::string new_name = lower_case(new_spelling);
  if (std::string why = unfit_name(new_name); !why.empty()) {
    throw RequestError{ErrorCode::kRequestFailed, why};
  }
  // Names are compared in lower case, so changing lamp to Lamp is no change of name and gives an
  // empty set of edits.
  if (new_name == *name) return json{{"changes", json::object()}};
  for (const Definition& d : analysis.definitions) {
    if (d.name == new_name) {
      throw RequestError{ErrorCode::kRequestFailed,
                         "\"" + new_name + "\" is already the name of a " + kind_name(d.kind)};
    }
  }
  // The check at the end compares the renamed game with this compiled one, so without it there is
  // nothing to compare.
  if (!analysis.compiled) {
    throw RequestError{ErrorCode::kRequestFailed, "the game does not compile: fix it first"};
  }

  // Every occurrence, by file, from the last one back so offsets hold.
  std::map<std::string, std::set<std::pair<int, int>>> spans;
  for (const Definition& d : analysis.definitions) {
    if (d.name == *name) spans[d.where.file].insert({d.where.line, d.where.column});
  }
  for (const Reference& r : analysis.references) {
    if (r.name == *name) spans[r.where.file].insert({r.where.line, r.where.column});
  }
  Overlay renamed = overlay();
  json changes = json::object();
  for (const auto& [file, places] : spans) {
    const Text* text = text_of_path(file);
    if (!text) throw RequestError{ErrorCode::kRequestFailed, "cannot read " + file};
    // Token offsets refer to the unedited text. With lamp at 10 and 40 and the new name lantern,
    // replacing the one at 10 first would move the other to 43; going backwards leaves it at 40.
    std::string edited = text->text;
    json edits = json::array();
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      // Positions in the analysis are read with UTF-8 columns, whatever encoding the editor uses
      // for its own.
      size_t offset = text->lines->offset({it->first, it->second}, Encoding::kUtf8);
      const Token* atom = atom_at(text->tokens(), offset);
      // An atom must start exactly here and still spell the old name. Otherwise the text no longer
      // agrees with the analysis, and the whole rename is given up before any edit is returned.
      if (!atom || atom->offset != offset ||
          lower_case(std::string_view(text->text).substr(atom->offset, atom->length)) != *name) {
        throw RequestError{ErrorCode::kRequestFailed,
                           "the game changed under the rename: try again"};
      }
      edited.replace(atom->offset, atom->length, new_spelling);
      edits.push_back({{"range", range_of(*text, atom->offset, atom->offset + atom->length)},
                       {"newText", new_spelling}});
    }
    renamed[file] = std::move(edited);
    changes[uri_of(file)] = edits;
  }

  // Safe only if the game means the same afterwards: the renamed game must
  // compile to the same data file with the same diagnostics (a local of the
  // same name would capture the new name, for one).
  Analysis after = analyzer_.analyse(state.game.main_file, renamed, state.game.include_dirs);
  auto messages = [](const Analysis& a) {
    std::multiset<std::string> m;
    for (const Diagnostic& d : a.diagnostics)
      m.insert(d.message);
    return m;
  };
  // If the old name had 4 references, the new one must have 4 after the rename. A different count
  // means that a use has come to belong to something else, or that something else has been taken
  // in.
  size_t references_before = 0, references_after = 0;
  for (const Reference& r : analysis.references)
    references_before += r.name == *name;
  for (const Reference& r : after.references)
    references_after += r.name == new_name;
  if (!after.compiled || after.data != analysis.data ||
      after.diagnostics.size() != analysis.diagnostics.size() ||
      references_before != references_after ||
      (messages(after).size() != messages(analysis).size())) {
    throw RequestError{ErrorCode::kRequestFailed, "renaming \"" + *name + "\" to \"" + new_name +
                                                      "\" would change what the game means"};
  }
  return json{{"changes", changes}};
}

// The quick fixes of "did you mean" diagnostics: the word the message names
// first, replaced by the one it suggests, when the diagnostic's range still
// holds that word.
json Server::code_action(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  const json& diagnostics = member(member(params, "context"), "diagnostics");
  if (!diagnostics.is_array()) {
    throw RequestError{ErrorCode::kInvalidParams, "\"diagnostics\" must be an array"};
  }
  constexpr std::string_view kMeant = "did you mean \"";
  json actions = json::array();
  for (const json& diagnostic : diagnostics) {
    if (!diagnostic.is_object() || !diagnostic.contains("message") ||
        !diagnostic["message"].is_string()) {
      continue;
    }
    std::string message = diagnostic["message"].get<std::string>();
    size_t meant = message.find(kMeant);
    size_t first = message.find('"');
    // The first quoted word must come before the suggestion. If the first quote is the one that
    // opens the suggested word, the message does not say which word to replace.
    if (meant == std::string::npos || first >= meant) continue;
    size_t first_end = message.find('"', first + 1);
    size_t meant_end = message.find('"', meant + kMeant.size());
    if (first_end == std::string::npos || meant_end == std::string::npos) continue;
    // With the message: unknown word "lmap", did you mean "lamp"? the first quote is at 13 and its
    // partner at 18, giving lmap. The suggestion phrase starts at 21 and is 14 characters long, so
    // the word runs from 35 to the quote at 39, giving lamp.
    std::string wrong = message.substr(first + 1, first_end - first - 1);
    std::string right = message.substr(meant + kMeant.size(), meant_end - meant - kMeant.size());
    Range range;
    try {
      range = range_member(diagnostic, "range");
    } catch (const RequestError&) {
      // A diagnostic with a malformed range is passed over, so the others can still get their
      // fixes.
      continue;
    }
    size_t start = text->lines->offset(range.start, encoding_);
    size_t end = text->lines->offset(range.end, encoding_);
    // The document may have been edited since the diagnostic was made. An empty or reversed range,
    // or one that now holds another word, gets no fix.
    if (end <= start ||
        lower_case(std::string_view(text->text).substr(start, end - start)) != lower_case(wrong)) {
      continue;
    }
    actions.push_back(
        {{"title", "Change \"" + wrong + "\" to \"" + right + "\""},
         {"kind", "quickfix"},
         {"isPreferred", true},
         {"diagnostics", json::array({diagnostic})},
         {"edit",
          {{"changes",
            {{uri, json::array({{{"range", diagnostic["range"]}, {"newText", right}}})}}}}}});
  }
  return actions;
}

// The declared names of every game the server has compiled whose name
// holds the query.
json Server::workspace_symbol(const json& params) {
  std::string query = lower_case(string_member(params, "query"));
  constexpr size_t kMaxSymbols = 1000;
  // Indexed by the numeric value of SymbolKind, so a change to the order or the number of its
  // values must be made here as well. A class bypasses the table and is sent as 5.
  static constexpr int kSymbolKinds[] = {19, 7, 24, 12, 6, 13, 14};  // by SymbolKind
  json symbols = json::array();
  for (auto& [main, state] : games_) {
    // Brings a changed game up to date before its names are read, so the locations match the
    // present text.
    if (state.dirty) {
      compile(state);
      publish(state);
    }
    for (const Definition& d : state.analysis.definitions) {
      // An empty query is found in every name, so it lists everything up to the limit. Past the
      // limit the loop goes on without adding, and the remaining changed games are still compiled
      // and published.
      if (d.name.find(query) == std::string::npos || symbols.size() >= kMaxSymbols) continue;
      json symbol = {{"name", d.name},
                     {"kind", d.is_class ? 5 : kSymbolKinds[static_cast<int>(d.kind)]},
                     {"location", location(d.where)}};
      if (!d.owner.empty()) symbol["containerName"] = d.owner;
      symbols.push_back(std::move(symbol));
    }
  }
  return symbols;
}

}  // namespace morlix::lsp
