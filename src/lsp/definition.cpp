// Navigation: go to the definition of a name (a routine's argument or
// temporary, a global name, a vocabulary word's uses, the file of an include
// directive), find its references, highlight its uses in the document, and
// the links of include directives.
#include <algorithm>
#include <filesystem>

#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// The name of an include directive's line: what follows the "@".
std::string include_name(std::string_view line) {
  std::string name(line.substr(1));
  while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
    name.pop_back();
  return name;
}

}  // namespace

// Every use of a vocabulary word in the files of a game: where definition
// and references both go for a word.
json Server::word_locations(const GameState& state, const WordUse& word) {
  json locations = json::array();
  for (const PlacedWord& placed : word_uses_in(state, word_key(word.word))) {
    const Text* text = text_of_path(placed.path);
    locations.push_back(
        {{"uri", uri_of(placed.path)},
         {"range", range_of(*text, placed.use.offset, placed.use.offset + placed.use.length)}});
  }
  return locations;
}

json Server::definition(const json& params) {
  Place at = place(params);
  // An include directive: its file.
  const std::vector<Token>& tokens = at.text->tokens();
  auto after = std::upper_bound(tokens.begin(), tokens.end(), at.offset,
                                [](size_t offset, const Token& t) { return offset < t.offset; });
  if (after != tokens.begin() && (after - 1)->kind == Token::Kind::kInclude &&
      at.offset <= (after - 1)->offset + (after - 1)->length) {
    json links = document_link({{"textDocument", {{"uri", at.uri}}}});
    for (const json& link : links) {
      if (link["range"]["start"]["line"] ==
          at.text->lines->position((after - 1)->offset, encoding_).line) {
        return json{{"uri", link["target"]},
                    {"range",
                     {{"start", {{"line", 0}, {"character", 0}}},
                      {"end", {{"line", 0}, {"character", 0}}}}}};
      }
    }
    return nullptr;
  }
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    for (const Local& local : scope->locals) {
      if (local.name == *name && local.offset != SIZE_MAX) {
        return json{{"uri", at.uri},
                    {"range", range_of(*at.text, local.offset, local.offset + local.name.size())}};
      }
    }
  }
  GameState* state = game_of(at.uri);
  if (!state) return nullptr;
  json locations = json::array();
  // A word has no one definition: the places that give it.
  if (std::optional<WordUse> word = word_at(at, &names(*state)))
    return word_locations(*state, *word);
  for (const Definition& definition : names(*state).definitions) {
    if (definition.name == *name) locations.push_back(location(definition.where));
  }
  if (locations.empty()) return nullptr;
  return locations.size() == 1 ? locations[0] : locations;
}

json Server::references(const json& params) {
  Place at = place(params);
  const Token* atom = nullptr;
  std::optional<std::string> name = name_at(at, &atom);
  if (!name) return nullptr;
  bool declaration = true;
  if (auto context = params.find("context"); context != params.end() && context->is_object()) {
    declaration = context->value("includeDeclaration", true);
  }
  json locations = json::array();
  if (auto scope = routine_at(at.text->text, at.text->tokens(), at.offset)) {
    auto local = std::find_if(scope->locals.begin(), scope->locals.end(),
                              [&](const Local& l) { return l.name == *name; });
    if (local != scope->locals.end()) {
      for (const Token* token : local_uses(at.text->text, at.text->tokens(), *scope, *name)) {
        if (!declaration && token->offset == local->offset) continue;
        locations.push_back(
            {{"uri", at.uri},
             {"range", range_of(*at.text, token->offset, token->offset + token->length)}});
      }
      return locations;
    }
  }
  GameState* state = game_of(at.uri);
  if (!state) return nullptr;
  if (std::optional<WordUse> word = word_at(at, &names(*state)))
    return word_locations(*state, *word);
  const Analysis& analysis = names(*state);
  std::set<std::tuple<std::string, int, int>> seen;
  auto add = [&](const Span& span) {
    if (seen.insert({span.file, span.line, span.column}).second) {
      locations.push_back(location(span));
    }
  };
  std::set<std::tuple<std::string, int, int>> definitions;
  for (const Definition& definition : analysis.definitions) {
    if (definition.name != *name) continue;
    definitions.insert({definition.where.file, definition.where.line, definition.where.column});
    if (declaration) add(definition.where);
  }
  for (const Reference& reference : analysis.references) {
    if (reference.name != *name) continue;
    if (!declaration &&
        definitions.count({reference.where.file, reference.where.line, reference.where.column})) {
      continue;
    }
    add(reference.where);
  }
  return locations;
}

// The uses of the name at a place in its own document: the references in
// this file (kind 1, text; a store, kind 3, write).
json Server::document_highlight(const json& params) {
  json found = references({{"textDocument", params.value("textDocument", json::object())},
                           {"position", params.value("position", json::object())},
                           {"context", {{"includeDeclaration", true}}}});
  json highlights = json::array();
  if (!found.is_array()) return highlights;
  std::string uri = uri_member(params);
  for (const json& location : found) {
    if (location["uri"] == uri) highlights.push_back({{"range", location["range"]}, {"kind", 1}});
  }
  return highlights;
}

// Each include directive of a document, linked to the file it opens: the
// one the last compilation opened, else the file beside the document.
json Server::document_link(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  std::string path = path_of(uri);
  const GameState* state = nullptr;
  if (auto found = game_of_.find(path); found != game_of_.end()) {
    if (auto game = games_.find(found->second); game != games_.end()) state = &game->second;
  }
  json links = json::array();
  for (const Token& token : text->tokens()) {
    if (token.kind != Token::Kind::kInclude) continue;
    int line = text->lines->position(token.offset, encoding_).line;
    std::string target;
    if (state) {
      for (const Include& include : state->analysis.includes) {
        if (include.from == path && include.line == line) target = include.file;
      }
    }
    if (target.empty() && path.starts_with("/")) {
      std::string name =
          include_name(std::string_view(text->text).substr(token.offset, token.length));
      std::string beside = normal_path((std::filesystem::path(path).parent_path() / name).string());
      std::error_code error;
      if (overlay_.count(beside) || std::filesystem::is_regular_file(beside, error))
        target = beside;
    }
    if (target.empty()) continue;
    links.push_back({{"range", range_of(*text, token.offset + 1, token.offset + token.length)},
                     {"target", uri_of(target)}});
  }
  return links;
}

}  // namespace morlix::lsp
