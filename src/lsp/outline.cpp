// The outline of a document (its statements, objects with their methods),
// the fuzzy search of every game's names, and the folding ranges. The
// outline comes from the text in one pass, so it is there while the text
// does not compile; the numbers beside it come from the game's analysis.
#include <algorithm>

#include "lsp/json_writer.h"
#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

// How well `name` matches a query typed in a picker: every query letter in
// order ("tkl" finds "take-lamp"), better when the letters are together, at
// the start, or start words. None when they are not all there.
std::optional<int> fuzzy_score(std::string_view name, std::string_view query) {
  if (query.empty()) return 0;
  int score = 0;
  size_t at = 0;
  size_t previous = SIZE_MAX;
  for (char c : query) {
    size_t found = name.find(c, at);
    if (found == std::string_view::npos) return std::nullopt;
    if (found == 0) score += 8;
    if (previous != SIZE_MAX && found == previous + 1) score += 5;
    if (found > 0 && (name[found - 1] == '-' || name[found - 1] == '_')) score += 4;
    score -= static_cast<int>(std::min<size_t>(found - at, 10));
    previous = found;
    at = found + 1;
  }
  if (name == query) score += 100;
  return score;
}

}  // namespace

// Written as JSON text directly, not built as a tree of values: an outline
// of a large file is tens of thousands of values, and building, printing
// and freeing their tree cost five times the walk that finds them.
std::string Server::document_symbol(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  std::map<std::string, const Definition*> defined;
  if (game_of_.count(path_of(uri))) {
    if (GameState* state = game_of(uri)) {
      for (const Definition& d : names(*state).definitions)
        defined.try_emplace(d.name, &d);
    }
  }
  const std::string& source = text->text;
  const std::vector<Token>& tokens = text->tokens();
  JsonWriter out;
  auto position = [&](size_t offset) {
    Position at = text->lines->position(offset, encoding_);
    out.begin_object().key("line").value(at.line).key("character").value(at.character);
    out.end_object();
  };
  auto range = [&](const char* key, size_t start, size_t end) {
    out.key(key).begin_object().key("start");
    position(start);
    out.key("end");
    position(end);
    out.end_object();
  };
  // A symbol's object, left open for its children.
  auto begin_symbol = [&](std::string_view name, int kind, std::string_view detail, size_t start,
                          size_t end, size_t name_start, size_t name_end) {
    out.begin_object().key("name").value(name.empty() ? "(unnamed)" : name);
    out.key("kind").value(kind);
    range("range", start, end);
    range("selectionRange", name_start, name_end);
    if (!detail.empty()) out.key("detail").value(detail);
  };
  auto symbol = [&](std::string_view name, int kind, std::string_view detail, size_t start,
                    size_t end, size_t name_start, size_t name_end) {
    begin_symbol(name, kind, detail, start, end, name_start, name_end);
    out.end_object();
  };
  auto atom_text = [&](size_t token) {
    return lower_case(std::string_view(source).substr(tokens[token].offset, tokens[token].length));
  };
  auto number = [&](const std::string& name) {
    auto found = defined.find(name);
    return found == defined.end() ? std::string()
                                  : std::string(name_kind_name(found->second->kind)) + " " +
                                        std::to_string(found->second->number);
  };
  out.begin_array();
  for (const Statement& s : statements(source, tokens)) {
    size_t name_end = s.name_offset + s.name_length;
    if (s.keyword.empty()) continue;
    if (s.keyword == "adventure") {
      symbol(s.name, 2, "adventure", s.start, s.end, s.name_offset, name_end);
    } else if (s.keyword == "object" || !kStatements.count(s.keyword)) {
      if (s.name.empty()) continue;
      auto found = defined.find(s.name);
      bool is_class = found != defined.end() && found->second->is_class;
      std::string detail = s.keyword == "object" ? number(s.name) : "of class " + s.keyword;
      begin_symbol(s.name, is_class ? 5 : 19, detail, s.start, s.end, s.name_offset, name_end);
      // Its methods, as children.
      bool children = false;
      for (const Clause& clause : s.clauses) {
        if (clause.head != "method" || clause.first_form_atom == SIZE_MAX) continue;
        if (!children) out.key("children").begin_array();
        children = true;
        const Token& method = tokens[clause.first_form_atom];
        symbol(atom_text(clause.first_form_atom), 6, "method", clause.start, clause.end,
               method.offset, method.offset + method.length);
      }
      if (children) out.end_array();
      out.end_object();
    } else if (s.keyword == "action") {
      symbol(s.name, 24, number(s.name), s.start, s.end, s.name_offset, name_end);
    } else if (s.keyword == "define") {
      if (s.name_in_form) {
        symbol(s.name, 12, number(s.name), s.start, s.end, s.name_offset, name_end);
      } else {
        for (size_t i = 1; i < s.atoms.size(); i += 2) {
          const Token& name = tokens[s.atoms[i]];
          symbol(atom_text(s.atoms[i]), 14, number(atom_text(s.atoms[i])), s.start, s.end,
                 name.offset, name.offset + name.length);
        }
      }
    } else if (s.keyword == "variable" || s.keyword == "property") {
      for (size_t i = 1; i < s.atoms.size(); ++i) {
        const Token& name = tokens[s.atoms[i]];
        symbol(atom_text(s.atoms[i]), s.keyword == "variable" ? 13 : 7,
               number(atom_text(s.atoms[i])), s.start, s.end, name.offset,
               name.offset + name.length);
      }
    } else if (kHandlers.count(s.keyword)) {
      size_t keyword_offset = tokens[s.atoms[0]].offset;
      symbol(s.keyword, 12, "handler", s.start, s.end, keyword_offset,
             keyword_offset + s.keyword.size());
    }
  }
  out.end_array();
  return out.take();
}

// The declared names of every game the server has compiled that match the
// query, best first: the query's letters in order, not necessarily together.
json Server::workspace_symbol(const json& params) {
  std::string query = lower_case(string_member(params, "query"));
  constexpr size_t kMaxSymbols = 1000;
  struct Match {
    int score;
    const Definition* definition;
  };
  std::vector<Match> matches;
  for (auto& [main, state] : games_) {
    if (state.dirty) {
      compile(state);
      publish(state);
    }
    for (const Definition& d : names(state).definitions) {
      if (std::optional<int> score = fuzzy_score(d.name, query)) matches.push_back({*score, &d});
    }
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](const Match& a, const Match& b) { return a.score > b.score; });
  json symbols = json::array();
  for (const Match& match : matches) {
    if (symbols.size() >= kMaxSymbols) break;
    const Definition& d = *match.definition;
    json symbol = {{"name", d.name},
                   {"kind", symbol_kind(d.kind, d.is_class)},
                   {"location", location(d.where)}};
    if (!d.owner.empty()) symbol["containerName"] = d.owner;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

// Every statement and every clause that spans lines folds; so does a run of
// comment lines.
json Server::folding_range(const json& params) {
  std::string uri = uri_member(params);
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  json ranges = json::array();
  auto fold = [&](size_t start, size_t end, const char* kind) {
    if (end == 0) return;
    int from = text->lines->position(start, Encoding::kUtf8).line;
    int to = text->lines->position(end - 1, Encoding::kUtf8).line;
    if (to <= from) return;
    json range = {{"startLine", from}, {"endLine", to}};
    if (kind) range["kind"] = kind;
    ranges.push_back(std::move(range));
  };
  // Forms: a stack of open parentheses, in one pass.
  std::vector<size_t> open;
  size_t comment_start = SIZE_MAX, comment_end = 0;
  int comment_line = -2;
  for (const Token& token : text->tokens()) {
    if (token.kind == Token::Kind::kOpen) {
      open.push_back(token.offset);
    } else if (token.kind == Token::Kind::kClose && !open.empty()) {
      if (open.size() <= 2) fold(open.back(), token.offset + 1, nullptr);
      open.pop_back();
    } else if (token.kind == Token::Kind::kComment) {
      int line = text->lines->position(token.offset, Encoding::kUtf8).line;
      if (line != comment_line + 1) {
        if (comment_start != SIZE_MAX) fold(comment_start, comment_end, "comment");
        comment_start = token.offset;
      }
      comment_line = line;
      comment_end = token.offset + token.length;
    }
  }
  if (comment_start != SIZE_MAX) fold(comment_start, comment_end, "comment");
  return ranges;
}

}  // namespace morlix::lsp
