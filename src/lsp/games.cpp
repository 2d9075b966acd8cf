// The open documents and the games they belong to: the text notifications,
// which game each document is part of, compiling a game and publishing its
// diagnostics, and the texts and positions the features read. Every map is
// keyed by path, so that the cost of a notification does not grow with the
// number of documents open.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "lsp/files.h"
#include "lsp/json_writer.h"
#include "lsp/params.h"
#include "lsp/server.h"

namespace morlix::lsp {

namespace {

int severity_code(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return 1;
    case Severity::kWarning:
      return 2;
    case Severity::kNote:
      return 3;
  }
  return 1;
}

bool has_errors(const Analysis& analysis) {
  return !analysis.compiled ||
         std::any_of(analysis.diagnostics.begin(), analysis.diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Severity::kError; });
}

// The names of `current` and, for what it does not define (the compiler
// stopped before them), those of `good` with their uses there.
std::shared_ptr<Analysis> merged(const Analysis& current, const Analysis& good) {
  auto names = std::make_shared<Analysis>();
  names->files = current.files;
  names->compiled = current.compiled;
  names->definitions = current.definitions;
  names->references = current.references;
  std::set<std::string> defined;
  for (const Definition& d : current.definitions)
    defined.insert(d.name);
  for (const Definition& d : good.definitions) {
    if (!defined.count(d.name)) names->definitions.push_back(d);
  }
  for (const Reference& r : good.references) {
    if (!defined.count(r.name)) names->references.push_back(r);
  }
  std::set<std::string> words(current.words.begin(), current.words.end());
  words.insert(good.words.begin(), good.words.end());
  names->words.assign(words.begin(), words.end());
  return names;
}

// A file `path` includes that includes it again, if any: the two are on an
// include cycle.
std::string cycle_through(const std::string& path, const Workspace& workspace) {
  for (const std::string& included : workspace.included_from(path)) {
    if (included != path && workspace.included_from(included).count(path)) return included;
  }
  return "";
}

}  // namespace

bool Server::is_compiled(const std::string& uri) {
  return uri.starts_with("file:") || uri.starts_with("untitled:");
}

std::string Server::path_of(const std::string& uri) const {
  if (std::optional<std::string> path = uri_to_path(uri)) return normal_path(*path);
  return uri;
}

std::string Server::uri_of(const std::string& path) const {
  if (auto found = uri_of_.find(path); found != uri_of_.end()) return found->second;
  return path.starts_with("/") ? path_to_uri(path) : path;
}

void Server::did_open(const json& params) {
  const json& item = member(params, "textDocument");
  std::string uri = string_member(item, "uri");
  std::string text = string_member(item, "text");
  int version =
      member(item, "version").is_number_integer() ? member(item, "version").get<int>() : 0;
  if (!is_compiled(uri)) {
    documents_.open(uri, std::move(text), version);
    return;
  }
  std::string path = path_of(uri);
  overlay_[path] = text;
  uri_of_[path] = uri;
  documents_.open(uri, std::move(text), version);
  texts_.erase(path);
  file_changed(path);
  resolve({path});
  mark_dirty(path);
  const GameState& state = games_[game_of_[path]];
  if (!state.game.project_error.empty()) {
    send_(notification(
        "window/showMessage",
        {{"type", 2},
         {"message", state.game.project_file + " is not used: " + state.game.project_error}}));
  }
}

void Server::did_change(const json& params) {
  std::string uri = uri_member(params);
  const json& document = member(params, "textDocument");
  int version = 0;
  if (auto v = document.find("version"); v != document.end() && v->is_number_integer()) {
    version = v->get<int>();
  }
  const json& changes_json = member(params, "contentChanges");
  if (!changes_json.is_array()) {
    throw RequestError{ErrorCode::kInvalidParams, "\"contentChanges\" must be an array"};
  }
  std::vector<Change> changes;
  for (const json& change : changes_json) {
    Change parsed;
    parsed.text = string_member(change, "text");
    if (change.contains("range")) parsed.range = range_member(change, "range");
    changes.push_back(std::move(parsed));
  }
  bool include_lines = false;
  std::vector<Edit> edits;
  if (!documents_.change(uri, version, changes, encoding_, &include_lines, &edits)) {
    throw RequestError{ErrorCode::kInvalidParams, "document is not open: " + uri};
  }
  if (!is_compiled(uri)) return;
  std::string path = path_of(uri);
  // The compilations' copy follows the same edits: no copy of the whole
  // text for a keystroke.
  std::string& open = overlay_[path];
  for (const Edit& edit : edits)
    open.replace(edit.start, edit.removed, edit.inserted);
  texts_.erase(path);
  // The include graph changed: the file, or those it includes, may now
  // belong to another game.
  if (include_lines) file_changed(path);
  mark_dirty(path);
}

void Server::did_close(const json& params) {
  std::string uri = uri_member(params);
  if (!documents_.close(uri)) {
    throw RequestError{ErrorCode::kInvalidParams, "document is not open: " + uri};
  }
  if (!is_compiled(uri)) return;
  std::string path = path_of(uri);
  overlay_.erase(path);
  uri_of_.erase(path);
  texts_.erase(path);
  mark_dirty(path);  // its game now reads the file from disk
  if (auto found = game_of_.find(path); found != game_of_.end()) {
    std::string main = found->second;
    game_of_.erase(found);
    leave_game(main);
  }
  file_changed(path);
}

void Server::did_save(const json& params) {
  std::string path = path_of(uri_member(params));
  texts_.erase(path);
  file_changed(path);
  mark_dirty(path);
}

void Server::did_change_watched_files(const json& params) {
  const json& changes = member(params, "changes");
  if (!changes.is_array()) {
    throw RequestError{ErrorCode::kInvalidParams, "\"changes\" must be an array"};
  }
  for (const json& change : changes) {
    std::string path = path_of(string_member(change, "uri"));
    texts_.erase(path);
    file_changed(path);
    mark_dirty(path);
  }
}

void Server::did_change_workspace_folders(const json& params) {
  const json& event = member(params, "event");
  std::vector<std::string> roots = workspace_.roots();
  for (const json& removed : member(event, "removed")) {
    if (auto path = uri_to_path(string_member(removed, "uri"))) {
      std::erase(roots, normal_path(*path));
    }
  }
  for (const json& added : member(event, "added")) {
    if (auto path = uri_to_path(string_member(added, "uri"))) roots.push_back(*path);
  }
  workspace_.set_roots(roots);
  // A new folder may hold the file that includes an open one: every open
  // document is placed again, and every game checked again.
  std::set<std::string> open;
  for (const auto& [path, main] : game_of_) {
    workspace_.file_changed(path, overlay_);
    open.insert(path);
  }
  resolve(open);
  for (auto& [main, state] : games_)
    dirty(main);
}

void Server::file_changed(const std::string& path) {
  std::set<std::string> affected = workspace_.included_from(path);
  workspace_.file_changed(path, overlay_);
  for (const std::string& file : workspace_.included_from(path))
    affected.insert(file);
  std::set<std::string> open;
  for (const std::string& file : affected) {
    if (game_of_.count(file)) open.insert(file);
  }
  // So do the files of the game the file was in: one it no longer
  // includes may be a game of its own now.
  if (auto found = game_of_.find(path); found != game_of_.end()) {
    if (auto game = games_.find(found->second); game != games_.end()) {
      for (const std::string& file : game->second.analysis.files) {
        if (game_of_.count(file)) open.insert(file);
      }
    }
  }
  resolve(open);
}

void Server::resolve(const std::set<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!overlay_.count(path)) continue;  // not open
    Game game = workspace_.game_for(path, overlay_);
    auto found = game_of_.find(path);
    std::string old = found == game_of_.end() ? "" : found->second;
    if (old == game.main_file) {
      GameState& state = games_[old];
      if (state.game.include_dirs != game.include_dirs) {
        state.game = game;
        dirty(old);
      }
      continue;
    }
    game_of_[path] = game.main_file;
    members_[game.main_file].insert(path);
    GameState& state = games_[game.main_file];
    if (state.documents++ == 0) state.game = game;
    dirty(game.main_file);
    if (!old.empty()) {
      members_[old].erase(path);
      leave_game(old);
    }
  }
}

void Server::dirty(const std::string& main) {
  auto found = games_.find(main);
  if (found == games_.end()) return;
  found->second.dirty = true;
  dirty_.insert(main);
}

void Server::leave_game(const std::string& main) {
  auto found = games_.find(main);
  if (found == games_.end()) return;
  dirty(main);
  if (found->second.documents > 0 && --found->second.documents > 0) return;
  // Nothing of it is open any more: its diagnostics go with it.
  for (const std::string& uri : found->second.published) {
    send_(notification("textDocument/publishDiagnostics",
                       {{"uri", uri}, {"diagnostics", json::array()}}));
  }
  for (const auto& [file, text] : found->second.analysis.sources) {
    if (auto readers = readers_.find(file); readers != readers_.end()) {
      readers->second.erase(main);
      if (readers->second.empty()) readers_.erase(readers);
    }
  }
  dirty_.erase(main);
  unnamed_.erase(main);
  members_.erase(main);
  games_.erase(found);
}

void Server::mark_dirty(const std::string& path) {
  if (auto found = game_of_.find(path); found != game_of_.end()) dirty(found->second);
  // A file that is not open, or not only in its own game: every game that
  // read it.
  if (games_.count(path)) dirty(path);
  if (auto readers = readers_.find(path); readers != readers_.end()) {
    for (const std::string& main : readers->second)
      dirty(main);
  }
}

void Server::compile(GameState& state) {
  Analysis analysis =
      analyzer_.analyse_diagnostics_first(state.game.main_file, overlay_, state.game.include_dirs);
  // Files read from disk are read again when a feature needs them.
  for (const std::string& file : state.analysis.files) {
    if (!overlay_.count(file)) texts_.erase(file);
  }
  state.dirty = false;
  if (!has_errors(analysis)) {
    state.good.reset();
  } else if (!has_errors(state.analysis) && state.analysis.compiled) {
    if (state.analysis.complete) std::exchange(state.analysis.complete, {})(state.analysis);
    state.good = std::make_shared<const Analysis>(std::move(state.analysis));
  }
  const std::string& main = state.game.main_file;
  for (const auto& [file, text] : state.analysis.sources) {
    if (auto readers = readers_.find(file); readers != readers_.end()) readers->second.erase(main);
  }
  for (const auto& [file, text] : analysis.sources)
    readers_[file].insert(main);
  // The last analysis and its names are freed once the diagnostics are out.
  retired_.push_back(std::make_shared<const Analysis>(std::move(state.analysis)));
  retired_.push_back(std::move(state.names));
  state.analysis = std::move(analysis);
  state.names.reset();
  state.stale = false;
  unnamed_.insert(main);
}

const Analysis& Server::names(GameState& state) {
  if (state.analysis.complete) std::exchange(state.analysis.complete, {})(state.analysis);
  unnamed_.erase(state.game.main_file);
  if (state.names) return *state.names;
  if (state.good && has_errors(state.analysis)) {
    std::shared_ptr<Analysis> names = merged(state.analysis, *state.good);
    relocate(*names, state.analysis.definitions.size(), state.analysis.references.size(),
             *state.good);
    state.stale = names->definitions.size() > state.analysis.definitions.size();
    state.names = std::move(names);
  } else {
    state.names = std::shared_ptr<const Analysis>(std::shared_ptr<void>(), &state.analysis);
  }
  return *state.names;
}

void Server::background() {
  retired_.clear();
  std::set<std::string> waiting = std::move(unnamed_);
  unnamed_.clear();
  for (const std::string& main : waiting) {
    auto found = games_.find(main);
    if (found != games_.end() && !found->second.dirty) names(found->second);
  }
}

// The names taken from the good analysis stand where they stood then; in a
// file edited since, each goes to the nearest atom of its spelling (a line
// added above a definition moves it down with its text).
void Server::relocate(Analysis& names, size_t definitions, size_t references,
                      const Analysis& good) {
  std::map<std::string, std::map<std::string, std::vector<std::pair<int, int>>>> atoms;
  auto place = [&](Span& span, const std::string& name) {
    auto source = good.sources.find(span.file);
    const Text* now = text_of_path(span.file);
    if (source == good.sources.end() || !now || now->text == source->second) return;
    auto [found, fresh] = atoms.try_emplace(span.file);
    if (fresh) {
      for (const Token& token : now->tokens()) {
        if (token.kind != Token::Kind::kAtom) continue;
        Position at = now->lines->position(token.offset, Encoding::kUtf8);
        found->second[lower_case(std::string_view(now->text).substr(token.offset, token.length))]
            .push_back({at.line, at.character});
      }
    }
    auto spelled = found->second.find(name);
    if (spelled == found->second.end()) return;
    const std::pair<int, int>* best = nullptr;
    for (const auto& at : spelled->second) {
      if (!best || std::abs(at.first - span.line) < std::abs(best->first - span.line)) best = &at;
    }
    int length = span.end_column - span.column;
    span.line = span.end_line = best->first;
    span.column = best->second;
    span.end_column = best->second + length;
  };
  for (size_t i = definitions; i < names.definitions.size(); ++i)
    place(names.definitions[i].where, names.definitions[i].name);
  for (size_t i = references; i < names.references.size(); ++i)
    place(names.references[i].where, names.references[i].name);
}

void Server::publish(GameState& state) {
  // Each file's diagnostics; an entry without a diagnostic is a note of
  // why a file is not checked.
  struct Entry {
    const Diagnostic* diagnostic = nullptr;
    std::string why;
  };
  std::map<std::string, std::vector<Entry>> by_uri;
  for (const std::string& file : state.analysis.files)
    by_uri[uri_of(file)];
  by_uri[uri_of(state.game.main_file)];
  for (const Diagnostic& diagnostic : state.analysis.diagnostics)
    by_uri[uri_of(diagnostic.where.file)].push_back({&diagnostic, {}});
  // An open document of this game that the compilation never read, or
  // that an include cycle takes part in, and nothing else says so: why.
  const std::string& main = state.game.main_file;
  for (const std::string& path : members_[main]) {
    std::vector<Entry>& list = by_uri[uri_of(path)];
    if (!list.empty()) continue;
    std::string why;
    if (std::string other = cycle_through(path, workspace_); !other.empty()) {
      why = "this file and " + other +
            " include each other, so the game never ends: it is compiled from " + main +
            ", and stops where the cycle closes";
    } else if (!state.analysis.sources.empty() && !state.analysis.sources.count(path)) {
      why = "this file is not checked: its game (" + main +
            ") never reaches it (an error stops the compilation before its include directive)";
    }
    if (!why.empty()) list.push_back({nullptr, std::move(why)});
  }
  // Written as JSON text directly: this is the message every change waits for.
  auto write_range = [&](JsonWriter& out, const Range& range) {
    out.begin_object().key("start").begin_object();
    out.key("line").value(range.start.line).key("character").value(range.start.character);
    out.end_object().key("end").begin_object();
    out.key("line").value(range.end.line).key("character").value(range.end.character);
    out.end_object().end_object();
  };
  std::set<std::string> published;
  for (const auto& [uri, list] : by_uri) {
    const Document* document = documents_.find(uri);
    if (list.empty() && !state.published.count(uri) && !document) continue;
    JsonWriter out;
    out.begin_object().key("jsonrpc").value("2.0");
    out.key("method").value("textDocument/publishDiagnostics");
    out.key("params").begin_object().key("uri").value(uri);
    if (document) out.key("version").value(document->version);
    out.key("diagnostics").begin_array();
    for (const Entry& entry : list) {
      out.begin_object();
      if (!entry.diagnostic) {
        out.key("range");
        write_range(out, Range{});
        out.key("severity").value(3).key("source").value("morlix");
        out.key("message").value(entry.why).end_object();
        continue;
      }
      const Diagnostic& diagnostic = *entry.diagnostic;
      out.key("range");
      write_range(out, range_in_file(diagnostic.where));
      out.key("severity").value(severity_code(diagnostic.severity));
      out.key("source").value("morlix").key("message").value(diagnostic.message);
      if (!diagnostic.name.empty()) {
        out.key("code").value(diagnostic.name);
        // Unused names are shown faded.
        if (diagnostic.name.starts_with("unused"))
          out.key("tags").begin_array().value(1).end_array();
      }
      if (!diagnostic.notes.empty()) {
        out.key("relatedInformation").begin_array();
        for (const Diagnostic::Note& note : diagnostic.notes) {
          out.begin_object().key("location").begin_object();
          out.key("uri").value(uri_of(note.where.file)).key("range");
          write_range(out, range_in_file(note.where));
          out.end_object().key("message").value(note.message).end_object();
        }
        out.end_array();
      }
      out.end_object();
    }
    out.end_array().end_object().end_object();
    send_(out.text());
    if (!list.empty()) published.insert(uri);
  }
  // A file that left the game keeps no stale diagnostics.
  for (const std::string& uri : state.published) {
    if (!by_uri.count(uri)) {
      send_(notification("textDocument/publishDiagnostics",
                         {{"uri", uri}, {"diagnostics", json::array()}}));
    }
  }
  state.published = std::move(published);
}

void Server::idle() {
  std::set<std::string> waiting = std::move(dirty_);
  dirty_.clear();
  for (const std::string& main : waiting) {
    auto found = games_.find(main);
    if (found == games_.end() || !found->second.dirty) continue;
    compile(found->second);
    publish(found->second);
  }
  // A client that never pauses gets no background(): what waits to be
  // freed stays bounded all the same.
  if (retired_.size() > 16) retired_.clear();
}

Server::GameState* Server::game_of(const std::string& uri) {
  if (!is_compiled(uri)) return nullptr;
  std::string path = path_of(uri);
  auto found = game_of_.find(path);
  std::string main;
  if (found != game_of_.end()) {
    main = found->second;
  } else {
    // A file the editor has not opened: the game it belongs to, from disk.
    if (!text_of_path(path)) {
      throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
    }
    for (auto& [candidate, state] : games_) {
      if (state.analysis.sources.count(path)) main = candidate;
    }
    if (main.empty()) {
      // Compiled for this request, and kept until something is opened.
      Game game = workspace_.game_for(path, overlay_);
      main = game.main_file;
      GameState& state = games_[main];
      if (state.game.main_file.empty()) state.game = game;
    }
  }
  GameState& state = games_[main];
  if (state.game.main_file.empty()) state.game = workspace_.game_for(path, overlay_);
  if (state.dirty) {
    compile(state);
    publish(state);
  }
  names(state);
  return &state;
}

const Server::Text* Server::text_of_path(const std::string& path) {
  auto cached = texts_.find(path);
  if (cached != texts_.end()) return &cached->second;
  std::optional<std::string> content;
  if (auto open = overlay_.find(path); open != overlay_.end()) {
    content = open->second;
  } else if (auto uri = uri_of_.find(path); uri == uri_of_.end() && !path.starts_with("/")) {
    if (const Document* document = documents_.find(path)) content = document->text;
  }
  // As the last compilation read it, so positions agree with its analysis.
  for (auto game = games_.begin(); !content && game != games_.end(); ++game) {
    auto source = game->second.analysis.sources.find(path);
    if (source != game->second.analysis.sources.end()) content = source->second;
  }
  if (!content) content = read_source_file(path);
  if (!content) return nullptr;
  Text& text = texts_[path];
  text.text = std::move(*content);
  text.lines.emplace(text.text);
  return &text;
}

const Server::Text* Server::text_of(const std::string& uri) {
  if (!is_compiled(uri)) {
    // A document left alone: its text, for the features that need no game.
    const Document* document = documents_.find(uri);
    if (!document) return nullptr;
    Text& text = texts_[uri];
    if (text.text != document->text || !text.lines) {
      text.text = document->text;
      text.lines.emplace(text.text);
      text.token_cache.reset();
    }
    return &text;
  }
  return text_of_path(path_of(uri));
}

json Server::range_of(const Text& text, size_t start, size_t end) {
  Position from = text.lines->position(start, encoding_);
  Position to = text.lines->position(end, encoding_);
  return {{"start", {{"line", from.line}, {"character", from.character}}},
          {"end", {{"line", to.line}, {"character", to.character}}}};
}

Range Server::range_in_file(const Span& span) {
  // The lines of an open document are at hand; another file's are read.
  const LineIndex* lines = nullptr;
  if (encoding_ != Encoding::kUtf8) {
    if (auto uri = uri_of_.find(span.file); uri != uri_of_.end()) {
      if (const Document* document = documents_.find(uri->second)) lines = &document->lines;
    }
    if (const Text* text = lines ? nullptr : text_of_path(span.file)) lines = &*text->lines;
  }
  auto point = [&](int line, int column) {
    int character = column;
    if (lines && line >= 0) {
      std::string_view content = lines->line(static_cast<size_t>(line));
      size_t bytes = std::min(content.size(), static_cast<size_t>(std::max(column, 0)));
      character = static_cast<int>(code_units(content.substr(0, bytes), encoding_));
    }
    return Position{std::max(line, 0), std::max(character, 0)};
  };
  return {point(span.line, span.column), point(span.end_line, span.end_column)};
}

json Server::range_of(const Span& span) {
  Range range = range_in_file(span);
  return {{"start", {{"line", range.start.line}, {"character", range.start.character}}},
          {"end", {{"line", range.end.line}, {"character", range.end.character}}}};
}

json Server::location(const Span& span) {
  return {{"uri", uri_of(span.file)}, {"range", range_of(span)}};
}

Server::Place Server::place(const json& params) {
  std::string uri = uri_member(params);
  Position position = position_member(params, "position");
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  return Place{uri, path_of(uri), text, text->lines->offset(position, encoding_)};
}

std::optional<std::string> Server::name_at(const Place& place, const Token** atom) {
  const Token* token = atom_at(place.text->tokens(), place.offset);
  if (!token) return std::nullopt;
  std::string_view spelled =
      std::string_view(place.text->text).substr(token->offset, token->length);
  if (is_number(spelled)) return std::nullopt;
  if (atom) *atom = token;
  return lower_case(spelled.substr(0, kMaxAtom));
}

}  // namespace morlix::lsp
