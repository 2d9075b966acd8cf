// Completion by position: statement keywords at the top level, the clauses
// of a statement, vocabulary words, property names, modes, constants, and in
// code the built-ins, special forms, the game's names and the routine's
// arguments and temporaries. Answered from the last good analysis while the
// text has errors, so a half-typed form still completes.
#include "lsp/server.h"
#include "source/language.h"

namespace morlix::lsp {

// Finds what sort of place the cursor is in, first as a context and then as a role, and offers the
// candidates for that role. All of them pass through add, which filters, removes duplicates and
// builds the item.
json Server::completion(const json& params) {
  Place at = place(params);
  GameState* state = game_of(at.uri);
  static const Analysis kNoNames;
  // With no game for the document the analysis is empty, so keywords, clauses and built-ins are
  // still offered. It is static because the reference must outlive this statement.
  const Analysis& analysis = state ? names(*state) : kNoNames;
  Context context = context_at(at.text->text, at.text->tokens(), at.offset);
  std::set<std::string> objects = object_names(analysis);
  Where where = where_in(context, objects);

  // The atom being typed is replaced whole.
  size_t start = at.offset - std::min(at.offset, context.prefix.size());
  // With the cursor at offset 20 and the prefix "loo", the edit covers 17 to 20. Replacing that
  // range keeps the typed letters from being doubled.
  json edit_range = range_of(*at.text, start, at.offset);
  json items = json::array();
  std::set<std::string> seen;
  auto add = [&](const std::string& label, int kind, const std::string& detail,
                 const std::string& doc = "") {
    // The first item added under a label wins, so the order of the calls in each case below
    // decides which kind and detail a shared name shows. An empty prefix lets every label through.
    // The kind numbers are the protocol's CompletionItemKind values.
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
    for (const Definition& d : analysis.definitions) {
      if (accept(d))
        add(d.name, completion_kind(d.kind, d.is_class), std::string(name_kind_name(d.kind)));
    }
  };
  auto add_locals = [&] {
    // Outside a routine there is no scope and nothing is added.
    if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
      for (const Local& local : scope->locals) {
        add(local.name, 6, local.temporary ? "temporary" : "argument");
      }
    }
  };

  // Roles that offer nothing still reach the return at the end, so the client gets an empty list,
  // not null.
  switch (where.role) {
    case Role::kNone:
    case Role::kRoutineHead:
      break;
    case Role::kStatementHead:
      for (const std::string& keyword : kStatements) {
        add(keyword, 14, "statement", word_doc(keyword, {WordKind::kStatement}));
      }
      // Added after the keywords, so an object that shares a keyword's spelling does not hide the
      // keyword's documentation.
      add_names([](const Definition& d) { return d.kind == SymbolKind::kObject; });
      break;
    case Role::kClauseHead:
      // Any statement other than action and default gets the object clauses, including one headed
      // by an object's name.
      add_words(where.statement == "action"    ? kActionClauses
                : where.statement == "default" ? kDefaultClauses
                                               : kObjectClauses,
                WordKind::kClause, "clause");
      break;
    case Role::kWords:
      for (const std::string& word : analysis.words)
        add(word, 1, "word");
      break;
    case Role::kPropertyName:
      add_names([](const Definition& d) { return d.kind == SymbolKind::kProperty; });
      break;
    case Role::kMode:
      add_words(kModes, WordKind::kMode, "mode");
      break;
    case Role::kConstant:
      // Here the game's own names come before the predefined ones, the reverse of the expression
      // case, so a definition with a predefined name is shown as the definition.
      add_names([](const Definition&) { return true; });
      for (const std::string& name : kPredefined) {
        add(name, 21, "predefined", word_doc(name, {WordKind::kPredefined}));
      }
      break;
    case Role::kExpressionHead:
      for (const language::BuiltIn& b : language::kBuiltIns) {
        std::string word(b.name);
        add(word, 3, "built-in", word_doc(word, {WordKind::kBuiltin}));
      }
      for (std::string_view form : language::kSpecialForms) {
        std::string word(form);
        add(word, 14, "special form", word_doc(word, {WordKind::kSpecialForm}));
      }
      // Only functions among the global names can be offered at the head; variables and objects
      // wait for the expression case.
      add_names([](const Definition& d) { return d.kind == SymbolKind::kFunction; });
      add_locals();
      break;
    case Role::kExpression: {
      // The message of a send, the property of getp and setp: properties.
      bool property_slot =
          ((where.clause == "getp" || where.clause == "setp" || where.clause == "send") &&
           where.index == 2) ||
          (where.clause == "send-super" && where.index == 1);
      // The index counts from the head of the form: in (getp lamp weight) the property is at 2.
      // send-super takes no receiver, so its message is already at 1. The break leaves the switch,
      // keeping locals and other global names out of this slot.
      if (property_slot) {
        add_names([](const Definition& d) {
          return d.kind == SymbolKind::kProperty || d.kind == SymbolKind::kMethod;
        });
        break;
      }
      // Locals go first so that an argument named like a global is listed as the argument.
      add_locals();
      for (const std::string& name : kPredefined) {
        add(name, name == "t" || name == "nil" ? 21 : 6, "predefined",
            word_doc(name, {WordKind::kPredefined}));
      }
      // Methods are left out because they are named as messages, in the property slot above.
      add_names([](const Definition& d) { return d.kind != SymbolKind::kMethod; });
      break;
    }
  }
  // Marked complete, so the client may narrow this list itself as more letters are typed instead
  // of asking again.
  return {{"isIncomplete", false}, {"items", items}};
}

}  // namespace morlix::lsp
