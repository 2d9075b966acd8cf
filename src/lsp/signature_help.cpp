// Signature help: inside a form in code, the form's parameters with the one
// being typed marked — for the built-ins and special forms from the guide,
// for the game's functions and for the messages of `send` from their
// routine's heads.
#include <algorithm>

#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// "(getp object property)" in a guide's text: the form, as written.
std::string form_in(const std::string& markdown, const std::string& head) {
  std::string opening = "`(" + head;
  for (size_t at = 0; (at = markdown.find(opening, at)) != std::string::npos; ++at) {
    size_t after = at + opening.size();
    if (after < markdown.size() && markdown[after] != ' ' && markdown[after] != ')') continue;
    size_t end = markdown.find('`', at + 1);
    if (end == std::string::npos) break;
    return markdown.substr(at + 1, end - at - 1);
  }
  return "";
}

// The top-level elements of a form's text after its head: its parameters.
std::vector<std::string> parameters_of(std::string_view form) {
  std::vector<std::string> parameters;
  int depth = 0;
  std::string current;
  bool head = true;
  for (char c : form) {
    if (c == '(') {
      if (depth++ == 0) continue;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (c == ' ' && depth == 1) {
      if (!current.empty()) {
        if (!head) parameters.push_back(current);
        head = false;
        current.clear();
      }
      continue;
    }
    current += c;
  }
  if (!current.empty() && !head) parameters.push_back(current);
  return parameters;
}

json signature(const std::string& label, const std::vector<std::string>& parameters,
               const std::string& doc) {
  json items = json::array();
  for (const std::string& parameter : parameters)
    items.push_back({{"label", parameter}});
  json result = {{"label", label}, {"parameters", items}};
  if (!doc.empty()) result["documentation"] = {{"kind", "markdown"}, {"value", doc}};
  return result;
}

}  // namespace

json Server::signature_help(const json& params) {
  Place at = place(params);
  Context context = context_at(at.text->text, at.text->tokens(), at.offset);
  if (context.in_string || context.in_comment || context.forms.size() < 2) return nullptr;
  // The innermost form with a head atom; a parameter being typed counts.
  const OpenForm& form = context.forms.back();
  if (form.head.empty() || form.head_is_form) return nullptr;
  size_t index = form.index;       // of the element being typed
  if (index == 0) return nullptr;  // still typing the head
  GameState* state = game_of(at.uri);
  static const std::set<std::string, std::less<>> kNoCode = {
      "adjective", "preposition", "conjunction", "article", "synonym", "variable", "property"};
  if (kNoCode.count(context.forms[0].head)) return nullptr;  // vocabulary and declarations
  json signatures = json::array();
  int active = static_cast<int>(index) - 1;
  std::string head = form.head;
  std::string message;  // (send OBJECT MESSAGE ...): the method's arguments
  if ((head == "send" || head == "send-super") && form.atoms.size() >= (head == "send" ? 3u : 2u)) {
    message = form.atoms[head == "send" ? 2 : 1];
  }
  if (is_builtin(head) && message.empty()) {
    std::string doc = word_doc(head, {WordKind::kBuiltin, WordKind::kSpecialForm});
    std::string written = form_in(doc, head);
    if (written.empty()) written = "(" + head + " ...)";
    std::vector<std::string> parameters = parameters_of(written);
    if (!parameters.empty() && parameters.back().find("...") != std::string::npos)
      active = std::min(active, static_cast<int>(parameters.size()) - 1);
    signatures.push_back(signature(written, parameters, doc));
  } else if (state) {
    // A function of the game, or a method by its message.
    const std::string& wanted = message.empty() ? head : message;
    for (const Definition& d : names(*state).definitions) {
      if (d.name != wanted) continue;
      bool method = d.kind == SymbolKind::kMethod;
      if (!(message.empty() ? d.kind == SymbolKind::kFunction : method)) continue;
      const Text* text = text_of_path(d.where.file);
      if (!text) continue;
      size_t offset = text->lines->offset({d.where.line, d.where.column}, Encoding::kUtf8);
      std::optional<RoutineScope> scope = routine_at(text->text, text->tokens(), offset);
      std::vector<std::string> parameters;
      if (method && !message.empty()) parameters = {"object", "message"};
      if (scope) {
        for (const Local& local : scope->locals) {
          if (!local.temporary && !(method && local.name == "self"))
            parameters.push_back(local.name);
        }
      }
      std::string label = "(" + (message.empty() ? d.name : head);
      for (const std::string& parameter : parameters)
        label += " " + parameter;
      label += ")";
      std::string doc = std::string(name_kind_name(d.kind)) + " `" + d.name + "`" +
                        (d.owner.empty() ? "" : " of `" + d.owner + "`");
      signatures.push_back(signature(label, parameters, doc));
    }
  }
  if (signatures.empty()) return nullptr;
  return {
      {"signatures", signatures}, {"activeSignature", 0}, {"activeParameter", std::max(active, 0)}};
}

}  // namespace morlix::lsp
