// Hover: what the word under the cursor is. The language's own words from
// the guide built into the program; a game's names with their kind, number,
// class and properties; arguments and temporaries; vocabulary words.
#include <algorithm>

#include "lsp/server.h"

namespace morlix::lsp {

// Lookups run from the most local meaning to the most general: the word's role in its statement,
// the routine's locals, the game's definitions, then the guide. The first to apply returns. A
// clause head or a mode ends at the role, even with null, so a game name of the same spelling is
// not shown there.
json Server::hover(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  json range = range_of(*at.text, atom->offset, atom->offset + atom->length);
  // Empty Markdown becomes null, the protocol's answer for no hover, so callers can pass on a
  // word_doc() that found nothing.
  auto answer = [&](const std::string& markdown) -> json {
    if (markdown.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", range}};
  };

  GameState* state = game_of(at.uri);
  // Static, so that the reference below stays valid when the document belongs to no game; the
  // definitions loop then finds nothing.
  static const Analysis kNoNames;
  const Analysis& analysis = state ? names(*state) : kNoNames;
  std::set<std::string> objects = object_names(analysis);
  // Taken at the word's start, not at the cursor, so the role is the same wherever in the word the
  // cursor stands.
  Context context = context_at(at.text->text, at.text->tokens(), atom->offset);
  Where where = where_in(context, objects);
  switch (where.role) {
    case Role::kStatementHead:
      // A head that is no keyword, such as the class in a class statement, goes on to the name
      // lookups below.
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
    case Role::kWords:
      if (state) {
        if (std::optional<WordUse> word = word_at(at, &analysis))
          return answer(word_hover(*state, *word));
      }
      break;
    default:
      break;
  }

  // Locals come before definitions: an argument named like a game object is described as the
  // argument.
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    for (const Local& local : scope->locals) {
      if (local.name != *name) continue;
      // SIZE_MAX marks the implicit self, which has no declaration; an argument declared as self
      // has a real offset and gets the ordinary text.
      std::string what = local.name == "self" && local.offset == SIZE_MAX
                             ? "the object the message was sent to"
                             : std::string(local.temporary ? "temporary" : "argument") + " of " +
                                   (scope->method ? "method" : "function") + " `" + scope->name +
                                   "`";
      return answer("**" + std::string(local.temporary ? "temporary" : "argument") + "** `" +
                    local.name + "`: " + what);
    }
  }
  // Every definition of the name gets its own block, with a rule between two blocks.
  std::string text;
  for (const Definition& d : analysis.definitions) {
    if (d.name != *name) continue;
    if (!text.empty()) text += "\n\n---\n\n";
    text += "**" + std::string(name_kind_name(d.is_class ? SymbolKind::kClass : d.kind)) + "** `" +
            d.name + "`";
    // A constant shows its value, other kinds their number, and a method neither.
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
  if (!text.empty()) {
    // Names the current text no longer gives, while it has errors.
    if (state && state->stale &&
        std::none_of(state->analysis.definitions.begin(), state->analysis.definitions.end(),
                     [&](const Definition& d) { return d.name == *name; })) {
      text += "\n\n*(as the game was when it last compiled without errors)*";
    }
    return answer(text);
  }
  // Last, the guide regardless of role. The predefined text is asked for alone first, so it wins
  // over the word's other roles.
  std::string doc = word_doc(*name, {WordKind::kPredefined});
  if (doc.empty()) {
    doc = word_doc(*name, {WordKind::kStatement, WordKind::kClause, WordKind::kBuiltin,
                           WordKind::kSpecialForm, WordKind::kMode});
  }
  return answer(doc);
}

}  // namespace morlix::lsp
