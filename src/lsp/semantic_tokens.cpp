// Semantic tokens: what each atom of a document is, for highlighting that
// syntax alone cannot do — a property and the built-in of the same
// spelling, classes and objects, vocabulary words, a routine's arguments and
// temporaries. One pass over the document's tokens; the names' kinds come
// from the game's analysis.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "lsp/features.h"
#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// The values are sent to the client as indexes into the tokenTypes list of
// semantic_tokens_options, from kKeyword as 0 to kType as 9. A new type must take the same
// position in both, or the editor colours atoms as something else.
enum TokenType {
  kKeyword,
  kFunction,
  kMethod,
  kProperty,
  kClass,
  kVariable,
  kParameter,
  kEnumMember,
  kEvent,
  kType,
};
// Bit flags: the lowest bit stands for the first name in tokenModifiers, the next for the second,
// and so on. They combine by or, so a read-only declaration is 2 | 4 = 6.
enum Modifier { kDefaultLibrary = 1, kReadonly = 2, kDeclaration = 4 };

}  // namespace

json semantic_tokens_options() {
  return {{"legend",
           {{"tokenTypes",
             {"keyword", "function", "method", "property", "class", "variable", "parameter",
              "enumMember", "event", "type"}},
            {"tokenModifiers", {"defaultLibrary", "readonly", "declaration"}}}},
          {"full", true}};
}

// Walks the tokens once with a stack of the open forms, and gives each atom the type of the first
// rule that fits. The order of the rules is therefore their precedence, and moving one changes
// what a shared spelling is shown as.
json Server::semantic_tokens(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  std::unordered_map<std::string, std::pair<int, int>> global;  // name: type, modifiers
  // Without a game the table of global names stays empty, and the atoms are judged by the
  // document's syntax and the built-in lists alone.
  if (game_of_.count(path_of(uri)) || uri.starts_with("file:")) {
    if (GameState* state = game_of(uri)) {
      for (const Definition& d : names(*state).definitions) {
        std::pair<int, int> kind;
        switch (d.kind) {
          case SymbolKind::kObject:
          case SymbolKind::kClass:
            kind = d.is_class ? std::pair{kClass, 0} : std::pair{kVariable, kReadonly};
            break;
          case SymbolKind::kProperty:
            kind = {kProperty, 0};
            break;
          case SymbolKind::kAction:
            kind = {kEvent, 0};
            break;
          case SymbolKind::kFunction:
            kind = {kFunction, 0};
            break;
          case SymbolKind::kMethod:
            kind = {kMethod, 0};
            break;
          case SymbolKind::kVariable:
            kind = {kVariable, 0};
            break;
          case SymbolKind::kConstant:
            kind = {kEnumMember, kReadonly};
            break;
          case SymbolKind::kHandler:
            // Goes on to the next definition, past the try_emplace below, so a handler never
            // enters the table.
            continue;
        }
        // The first definition of a name decides its kind; a later one of the same name changes
        // nothing.
        global.try_emplace(d.name, kind);
      }
    }
  }
  const std::string& source = text->text;
  const std::vector<Token>& tokens = text->tokens();
  std::set<size_t> words;
  for (const WordUse& use : word_uses(source, tokens))
    words.insert(use.offset);

  // One open parenthesis. The index counts the elements met so far, nested forms, strings and
  // numbers included, and the head stays empty when the first element is not a plain atom.
  struct Frame {
    std::string head;
    size_t index = 0;
    bool routine_head = false;  // the head form of a function or method
    std::set<std::string> locals;
  };
  std::vector<Frame> stack;
  json data = json::array();
  Position last{0, 0};
  auto emit = [&](const Token& token, int type, int modifiers) {
    Position at = text->lines->position(token.offset, encoding_);
    Position end = text->lines->position(token.offset + token.length, encoding_);
    // A token that spans lines is left out, and last stays put so the next one is still measured
    // from the last token sent.
    if (end.line != at.line) return;
    data.push_back(at.line - last.line);
    data.push_back(at.line == last.line ? at.character - last.character : at.character);
    data.push_back(end.character - at.character);
    data.push_back(type);
    data.push_back(modifiers);
    last = at;
  };
  // Looks through all the enclosing forms, so a local is known anywhere inside its routine and
  // forgotten once the routine's form is popped.
  auto local = [&](const std::string& atom) {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (it->locals.count(atom)) return true;
    }
    return false;
  };
  for (const Token& token : tokens) {
    switch (token.kind) {
      case Token::Kind::kOpen: {
        Frame frame;
        if (!stack.empty()) {
          Frame& parent = stack.back();
          // "(define (NAME ARGS...)" and "(method (NAME ARGS...)".
          frame.routine_head =
              parent.index == 1 && ((stack.size() == 1 && parent.head == "define") ||
                                    (stack.size() == 2 && parent.head == "method"));
          // Raised only after the test above, which needs the index from before this form: in
          // "(define (" it is 1, as only the head has been counted.
          ++parent.index;
        }
        stack.push_back(std::move(frame));
        break;
      }
      case Token::Kind::kClose:
        if (!stack.empty()) stack.pop_back();
        break;
      case Token::Kind::kString:
        if (!stack.empty()) ++stack.back().index;
        break;
      case Token::Kind::kAtom: {
        std::string atom = lower_case(std::string_view(source).substr(token.offset, token.length));
        // Numbers get no token but still count as an element, so the atoms after them keep their
        // right index.
        if (stack.empty() || is_number(atom)) {
          if (!stack.empty()) ++stack.back().index;
          break;
        }
        Frame& frame = stack.back();
        size_t index = frame.index++;
        if (index == 0) frame.head = atom;
        // Read after the head is set: for the first atom of an outermost form, this is the very
        // frame just filled in.
        const std::string& statement = stack[0].head;
        // An outermost form whose head is no known statement is treated like an object statement,
        // so its inner forms count as clauses.
        bool object_statement = statement == "object" || !kStatements.count(statement);
        if (frame.routine_head) {
          // The routine's name, then its arguments and temporaries, which
          // belong to the routine's form (one level up).
          if (index == 0) {
            if (auto found = global.find(atom); found != global.end())
              emit(token, found->second.first, kDeclaration);
          } else if (atom == "&aux") {
            emit(token, kKeyword, 0);
          } else {
            // Stored one level up because the head form closes before the body starts, and its own
            // frame goes with it. That parent exists, since routine_head is only set on a nested
            // form.
            stack[stack.size() - 2].locals.insert(atom);
            emit(token, kParameter, kDeclaration);
          }
          break;
        }
        if (index == 0 && stack.size() == 1) {
          if (kStatements.count(atom)) {
            emit(token, kKeyword, 0);
          } else if (auto found = global.find(atom); found != global.end()) {
            emit(token, found->second.first, found->second.second);
          }
          break;
        }
        if (index == 0 && stack.size() == 2 &&
            (object_statement || statement == "action" || statement == "default")) {
          emit(token, kKeyword, 0);  // a clause
          if (atom == "method") stack.back().locals.insert("self");
          break;
        }
        // Words are told by their offset, not their spelling, so they come before locals: an atom
        // in a word's place stays a word even if an argument is spelled the same.
        if (words.count(token.offset)) {
          emit(token, kType, 0);
          break;
        }
        if (local(atom)) {
          emit(token, kParameter, 0);
          break;
        }
        // Only the head of a form is taken as a built-in here. The same spelling further along
        // falls through to the global names, where it may be a property.
        if (index == 0 && (is_builtin(atom))) {
          bool special = !word_doc(atom, {WordKind::kSpecialForm}).empty();
          emit(token, special ? kKeyword : kFunction, special ? 0 : kDefaultLibrary);
          break;
        }
        if (stack.size() == 2 && takes_mode(frame.head)) {
          if (std::find(kModes.begin(), kModes.end(), atom) != kModes.end()) {
            emit(token, kKeyword, 0);
            break;
          }
        }
        if (std::find(kPredefined.begin(), kPredefined.end(), atom) != kPredefined.end()) {
          emit(token, atom == "t" || atom == "nil" ? kEnumMember : kVariable, kDefaultLibrary);
          break;
        }
        if (auto found = global.find(atom); found != global.end()) {
          // The second element of an outermost form is the name that the statement declares.
          bool declaration = stack.size() == 1 && index == 1;
          emit(token, found->second.first, found->second.second | (declaration ? kDeclaration : 0));
        }
        break;
      }
      case Token::Kind::kComment:
      case Token::Kind::kInclude:
        break;
    }
  }
  return {{"data", data}};
}

}  // namespace morlix::lsp
