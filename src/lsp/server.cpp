/*
 * Serves an editor over the Language Server Protocol: reads framed messages, keeps the open
 * documents and answers from the analysis of the game a file belongs to. Edits only mark games
 * dirty; `idle` compiles them when input pauses, and `game_of` compiles at once when a caller
 * needs a current answer. `path_of` gives the normal path that keys `texts_`, `game_of_` and the
 * overlay, and `uri_of` goes back. `initialize` has to succeed before other requests run, and
 * after `shutdown` requests are refused.
 */
#include "lsp/server.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lsp/params.h"

namespace morlix::lsp {

namespace {

constexpr std::string_view kServerVersion = "1.2";

std::optional<std::string> read_disk_file(const std::string& path) {
  std::error_code error;
  // The error-code form returns false for a missing path instead of throwing. It also keeps out
  // directories, which an ifstream may open. An empty file gives an empty string, not nullopt.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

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

}  // namespace

Server::Server(Analyzer& analyzer, std::function<void(const std::string&)> send)
    : analyzer_(analyzer), send_(std::move(send)) {}

void Server::frame_error(const std::string& why) {
  // No message could be read, so there is no id to answer; JSON-RPC uses null here.
  send_(error_response(nullptr, ErrorCode::kParseError, why));
}

void Server::handle(std::string_view body) {
  Incoming message = parse_message(body);
  switch (message.kind) {
    case Incoming::Kind::kInvalid:
      send_(error_response(message.id, message.code, message.error));
      break;
    case Incoming::Kind::kResponse:
      break;  // the server sends no requests that wait for an answer
    case Incoming::Kind::kRequest:
      dispatch_request(message);
      break;
    case Incoming::Kind::kNotification:
      dispatch_notification(message);
      break;
  }
}

void Server::dispatch_request(const Incoming& request) {
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"initialize", &Server::initialize},
      {"shutdown", &Server::shutdown},
      {"textDocument/definition", &Server::definition},
      {"textDocument/references", &Server::references},
      {"textDocument/hover", &Server::hover},
      {"textDocument/completion", &Server::completion},
      {"textDocument/documentSymbol", &Server::document_symbol},
      {"textDocument/prepareRename", &Server::prepare_rename},
      {"textDocument/rename", &Server::rename},
      {"textDocument/codeAction", &Server::code_action},
      {"workspace/symbol", &Server::workspace_symbol},
  };
  // The method is looked up before the state is checked, so an unknown one gets `kMethodNotFound`
  // even before `initialize`.
  auto found = handlers.find(request.method);
  if (found == handlers.end()) {
    send_(error_response(request.id, ErrorCode::kMethodNotFound,
                         "unknown method: " + request.method));
    return;
  }
  if (!initialized_ && request.method != "initialize") {
    send_(error_response(request.id, ErrorCode::kServerNotInitialized,
                         "the server has not been initialized"));
    return;
  }
  if (shutdown_) {
    send_(error_response(request.id, ErrorCode::kInvalidRequest, "the server has shut down"));
    return;
  }
  try {
    // Handlers return a result or throw. `RequestError` does not derive from std::exception, so it
    // needs its own catch; JSON type errors and the like fall to the second one, become internal
    // errors, and the server goes on.
    json result = (this->*found->second)(request.params);
    send_(response(request.id, result));
  } catch (const RequestError& error) {
    send_(error_response(request.id, error.code, error.message));
  } catch (const std::exception& error) {
    send_(error_response(request.id, ErrorCode::kInternalError, error.what()));
  }
}

void Server::dispatch_notification(const Incoming& notification) {
  const std::string& method = notification.method;
  // Handled before the state check below, since the editor may leave at any time. It only sets a
  // flag, which `run_server` tests before it reads again.
  if (method == "exit") {
    exited_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;  // dropped, as the protocol says
  using Notify = void (Server::*)(const json&);
  static const std::map<std::string, Notify, std::less<>> handlers = {
      {"textDocument/didOpen", &Server::did_open},
      {"textDocument/didChange", &Server::did_change},
      {"textDocument/didClose", &Server::did_close},
      {"textDocument/didSave", &Server::did_save},
      {"workspace/didChangeWatchedFiles", &Server::did_change_watched_files},
      {"workspace/didChangeWorkspaceFolders", &Server::did_change_workspace_folders},
  };
  auto found = handlers.find(method);
  if (found == handlers.end()) return;  // "initialized", "$/cancelRequest" and the like
  try {
    (this->*found->second)(notification.params);
  } catch (const RequestError& error) {
    // A notification has no answer: say it in the editor's log.
    send_(lsp::notification("window/logMessage",
                            {{"type", 1}, {"message", method + ": " + error.message}}));
  }
}

json Server::initialize(const json& params) {
  if (initialized_) throw RequestError{ErrorCode::kInvalidRequest, "already initialized"};
  if (!params.is_object())
    throw RequestError{ErrorCode::kInvalidParams, "params must be an object"};
  // UTF-8 positions when the client can take them: no conversion at all.
  encoding_ = Encoding::kUtf16;
  const json* encodings = nullptr;
  if (auto caps = params.find("capabilities"); caps != params.end() && caps->is_object()) {
    if (auto general = caps->find("general"); general != caps->end() && general->is_object()) {
      if (auto found = general->find("positionEncodings"); found != general->end()) {
        encodings = &*found;
      }
    }
  }
  if (encodings && encodings->is_array()) {
    // The order of the offers does not matter: UTF-8 wins if present, and UTF-32 is taken only
    // when UTF-16 is not offered. ["utf-32", "utf-16"] gives UTF-16.
    for (const json& offered : *encodings) {
      if (offered == "utf-8") encoding_ = Encoding::kUtf8;
    }
    if (encoding_ != Encoding::kUtf8) {
      bool utf16 = false, utf32 = false;
      for (const json& offered : *encodings) {
        utf16 = utf16 || offered == "utf-16";
        utf32 = utf32 || offered == "utf-32";
      }
      if (!utf16 && utf32) encoding_ = Encoding::kUtf32;
    }
  }

  std::vector<std::string> roots;
  if (auto folders = params.find("workspaceFolders");
      folders != params.end() && folders->is_array()) {
    for (const json& folder : *folders) {
      if (folder.is_object() && folder.contains("uri") && folder["uri"].is_string()) {
        if (auto path = uri_to_path(folder["uri"].get<std::string>())) roots.push_back(*path);
      }
    }
  }
  // The older members are used only if the folders gave no path. A `rootUri` that is a string but
  // yields no path does not fall through to `rootPath`; a null one does.
  if (roots.empty()) {
    if (auto root = params.find("rootUri"); root != params.end() && root->is_string()) {
      if (auto path = uri_to_path(root->get<std::string>())) roots.push_back(*path);
    } else if (auto root_path = params.find("rootPath");
               root_path != params.end() && root_path->is_string()) {
      roots.push_back(root_path->get<std::string>());
    }
  }
  workspace_.set_roots(roots);
  // Set last, so an `initialize` that throws can be sent again.
  initialized_ = true;

  // Indexed by the value of `Encoding`, so the names must stay in the order of its enumerators.
  static const char* kEncodingNames[] = {"utf-8", "utf-16", "utf-32"};
  return {
      {"capabilities",
       {
           {"positionEncoding", kEncodingNames[static_cast<int>(encoding_)]},
           {"textDocumentSync",
            {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
           {"definitionProvider", true},
           {"referencesProvider", true},
           {"hoverProvider", true},
           {"completionProvider", {{"triggerCharacters", {"("}}}},
           {"documentSymbolProvider", true},
           {"renameProvider", {{"prepareProvider", true}}},
           {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
           {"workspaceSymbolProvider", true},
           {"workspace",
            {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}},
       }},
      {"serverInfo", {{"name", "morlix"}, {"version", kServerVersion}}},
  };
}

json Server::shutdown(const json&) {
  shutdown_ = true;
  return nullptr;
}

// A URI that is no file keeps its own text as its name, so buffers such as "untitled:1" work as
// keys too.
std::string Server::path_of(const std::string& uri) const {
  if (std::optional<std::string> path = uri_to_path(uri)) return normal_path(*path);
  return uri;
}

std::string Server::uri_of(const std::string& path) const {
  // An open document gets back the URI the editor used, not one rebuilt from the path, since the
  // two may be spelt differently.
  for (const auto& [uri, document] : documents_.all()) {
    if (path_of(uri) == path) return uri;
  }
  return path.starts_with("/") ? path_to_uri(path) : path;
}

Overlay Server::overlay() const {
  Overlay overlay;
  for (const auto& [uri, document] : documents_.all())
    overlay[path_of(uri)] = document.text;
  return overlay;
}

void Server::did_open(const json& params) {
  const json& item = member(params, "textDocument");
  std::string uri = string_member(item, "uri");
  std::string text = string_member(item, "text");
  int version =
      member(item, "version").is_number_integer() ? member(item, "version").get<int>() : 0;
  // The members have all been read by now, so a bad message throws before anything changes. The
  // document must be stored before `overlay()` is called below, or the game would be chosen
  // without the new buffer.
  documents_.open(uri, std::move(text), version);
  std::string path = path_of(uri);
  texts_.erase(path);
  workspace_.invalidate();
  Game game = workspace_.game_for(path, overlay());
  game_of_[path] = game.main_file;
  GameState& state = games_[game.main_file];
  // A new game has just been given an empty state, known by its empty main file. For a known one,
  // `game` is replaced only if the include directories differ.
  if (state.game.main_file.empty() || state.game.include_dirs != game.include_dirs) {
    state.game = game;
  }
  state.dirty = true;
  if (!game.project_error.empty()) {
    send_(notification(
        "window/showMessage",
        {{"type", 2}, {"message", game.project_file + " is not used: " + game.project_error}}));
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
  // The changes are all parsed before the first is applied, so a bad one leaves the document as it
  // was. A change without a range leaves `range` unset, which in the protocol means the whole
  // text.
  std::vector<Change> changes;
  for (const json& change : changes_json) {
    Change parsed;
    parsed.text = string_member(change, "text");
    if (change.contains("range")) parsed.range = range_member(change, "range");
    changes.push_back(std::move(parsed));
  }
  const Document* before = documents_.find(uri);
  if (!before) throw RequestError{ErrorCode::kInvalidParams, "document is not open: " + uri};
  std::vector<std::string> old_includes = Workspace::include_names(before->text);
  documents_.change(uri, version, changes, encoding_);
  std::string path = path_of(uri);
  texts_.erase(path);
  if (Workspace::include_names(documents_.find(uri)->text) != old_includes) {
    // The include graph changed: the file may now belong to another game.
    workspace_.invalidate();
    Game game = workspace_.game_for(path, overlay());
    // Recorded before the clean-up below, which keeps only games that a document maps to; the
    // file's former game may be dropped there.
    game_of_[path] = game.main_file;
    GameState& state = games_[game.main_file];
    if (state.game.main_file.empty()) state.game = game;
    for (auto& [main, other] : games_)
      other.dirty = true;
    forget_games_without_documents();
  }
  mark_dirty(path);
}

void Server::did_close(const json& params) {
  std::string uri = uri_member(params);
  if (!documents_.close(uri)) {
    throw RequestError{ErrorCode::kInvalidParams, "document is not open: " + uri};
  }
  std::string path = path_of(uri);
  texts_.erase(path);
  mark_dirty(path);  // its game now reads the file from disk
  // Erased after `mark_dirty`, which uses this entry, and before the clean-up, which would
  // otherwise still see the game as used.
  game_of_.erase(path);
  forget_games_without_documents();
}

void Server::did_save(const json& params) {
  uri_member(params);
  workspace_.invalidate();
  texts_.clear();
  for (auto& [main, state] : games_)
    state.dirty = true;
}

void Server::did_change_watched_files(const json&) {
  // The list of changed files is not read: the caches are emptied and each game is compiled again,
  // whichever files it names.
  workspace_.invalidate();
  texts_.clear();
  for (auto& [main, state] : games_)
    state.dirty = true;
}

void Server::did_change_workspace_folders(const json& params) {
  const json& event = member(params, "event");
  // Works on a copy, so an event with a missing member throws before `set_roots` and the old roots
  // stay.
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
}

void Server::mark_dirty(const std::string& path) {
  // A file can be part of several games, so each one is tested. `analysis.files` comes from the
  // last compilation; a game not compiled yet is reached through its main file or through
  // `game_of_` below.
  for (auto& [main, state] : games_) {
    if (main == path) state.dirty = true;
    for (const std::string& file : state.analysis.files) {
      if (file == path) state.dirty = true;
    }
  }
  if (auto found = game_of_.find(path); found != game_of_.end()) {
    games_[found->second].dirty = true;
  }
}

void Server::forget_games_without_documents() {
  for (auto it = games_.begin(); it != games_.end();) {
    bool used = false;
    // `did_open` and `did_change` fill `game_of_`, and `did_close` clears it. A game that
    // `game_of` makes for an unopened file gets no entry there, so it is dropped here unless an
    // open document shares it.
    for (const auto& [path, main] : game_of_)
      used = used || main == it->first;
    if (used) {
      ++it;
      continue;
    }
    // Nothing of it is open any more: its diagnostics go with it.
    for (const std::string& uri : it->second.published) {
      send_(notification("textDocument/publishDiagnostics",
                         {{"uri", uri}, {"diagnostics", json::array()}}));
    }
    it = games_.erase(it);
  }
}

void Server::compile(GameState& state) {
  state.analysis = analyzer_.analyse(state.game.main_file, overlay(), state.game.include_dirs);
  state.dirty = false;
  // Texts read from disk may have changed since: read them again when needed.
  for (auto it = texts_.begin(); it != texts_.end();) {
    bool open = false;
    for (const auto& [uri, document] : documents_.all())
      open = open || path_of(uri) == it->first;
    // Pointers to the texts of files that are not open die here, so they have to be fetched after
    // a compile, not before.
    it = open ? std::next(it) : texts_.erase(it);
  }
}

void Server::publish(GameState& state) {
  std::map<std::string, json> by_uri;
  for (const std::string& file : state.analysis.files)
    by_uri[uri_of(file)] = json::array();
  // Makes an entry for the main file even if the analysis does not list it; it starts as null and
  // becomes an array below.
  by_uri[uri_of(state.game.main_file)];
  for (const Diagnostic& diagnostic : state.analysis.diagnostics) {
    json item = {{"range", range_of(diagnostic.where)},
                 {"severity", severity_code(diagnostic.severity)},
                 {"source", "morlix"},
                 {"message", diagnostic.message}};
    if (!diagnostic.name.empty()) item["code"] = diagnostic.name;
    if (!diagnostic.notes.empty()) {
      json related = json::array();
      for (const Diagnostic::Note& note : diagnostic.notes) {
        related.push_back({{"location", location(note.where)}, {"message", note.message}});
      }
      item["relatedInformation"] = related;
    }
    json& list = by_uri[uri_of(diagnostic.where.file)];
    if (list.is_null()) list = json::array();
    list.push_back(std::move(item));
  }
  std::set<std::string> published;
  for (auto& [uri, list] : by_uri) {
    if (list.is_null()) list = json::array();
    // An empty list is sent only to clear earlier diagnostics or to an open document; other files
    // with nothing to report are passed over.
    if (list.empty() && !state.published.count(uri) && !documents_.find(uri)) continue;
    json params = {{"uri", uri}, {"diagnostics", list}};
    if (const Document* document = documents_.find(uri)) params["version"] = document->version;
    send_(notification("textDocument/publishDiagnostics", params));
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
  for (auto& [main, state] : games_) {
    if (!state.dirty) continue;
    compile(state);
    publish(state);
  }
}

// Finds the game of a document and compiles it first if it is dirty, so the analysis fits the
// latest text. This also publishes, so diagnostics may go out before the answer to the request.
Server::GameState& Server::game_of(const std::string& uri) {
  std::string path = path_of(uri);
  auto found = game_of_.find(path);
  std::string main;
  if (found != game_of_.end()) {
    main = found->second;
  } else {
    // A file the editor has not opened: the game it belongs to, from disk.
    if (!documents_.find(uri) && !read_disk_file(path)) {
      throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
    }
    // A game already compiled with this file is preferred to asking the workspace; if several have
    // it, the last one in the loop is used.
    for (auto& [candidate, state] : games_) {
      for (const std::string& file : state.analysis.files) {
        if (file == path) main = candidate;
      }
    }
    if (main.empty()) main = workspace_.game_for(path, overlay()).main_file;
  }
  GameState& state = games_[main];
  if (state.game.main_file.empty()) state.game = workspace_.game_for(path, overlay());
  if (state.dirty) {
    compile(state);
    publish(state);
  }
  return state;
}

// Looks in the cache, then the open documents, then the compiled sources, then the disk, and
// returns null if none has the file. This order keeps unsaved edits ahead of the disk. A cached
// text must be erased when its document changes, as `did_open`, `did_change` and `did_close` do,
// or positions would be worked out on old text.
const Server::Text* Server::text_of_path(const std::string& path) {
  auto cached = texts_.find(path);
  if (cached != texts_.end()) return &cached->second;
  std::optional<std::string> content;
  for (const auto& [uri, document] : documents_.all()) {
    if (path_of(uri) == path) content = document.text;
  }
  // As the last compilation read it, so positions agree with its analysis.
  for (auto game = games_.begin(); !content && game != games_.end(); ++game) {
    auto source = game->second.analysis.sources.find(path);
    if (source != game->second.analysis.sources.end()) content = source->second;
  }
  if (!content) content = read_disk_file(path);
  if (!content) return nullptr;
  Text& text = texts_[path];
  text.text = std::move(*content);
  // Built from the string in its map entry, since `content` has been moved from and can no longer
  // be relied on.
  text.lines.emplace(text.text);
  return &text;
}

const Server::Text* Server::text_of(const std::string& uri) {
  return text_of_path(path_of(uri));
}

json Server::range_of(const Text& text, size_t start, size_t end) {
  Position from = text.lines->position(start, encoding_);
  Position to = text.lines->position(end, encoding_);
  return {{"start", {{"line", from.line}, {"character", from.character}}},
          {"end", {{"line", to.line}, {"character", to.character}}}};
}

json Server::range_of(const Span& span) {
  const Text* text = text_of_path(span.file);
  auto point = [&](int line, int column) -> json {
    int character = column;
    // Span columns count bytes, so UTF-8 needs no work. For the others, the bytes before the
    // column are recounted: in a line that begins with é and a space, byte column 3 covers just
    // those two characters and becomes 2 in UTF-16. The column is first cut to the line's length;
    // with no text to count, it goes out as it is.
    if (text && encoding_ != Encoding::kUtf8 && line >= 0) {
      std::string_view content = text->lines->line(static_cast<size_t>(line));
      size_t bytes = std::min(content.size(), static_cast<size_t>(std::max(column, 0)));
      character = static_cast<int>(code_units(content.substr(0, bytes), encoding_));
    }
    return {{"line", std::max(line, 0)}, {"character", std::max(character, 0)}};
  };
  return {{"start", point(span.line, span.column)}, {"end", point(span.end_line, span.end_column)}};
}

json Server::location(const Span& span) {
  return {{"uri", uri_of(span.file)}, {"range", range_of(span)}};
}

// Where both are needed, call `game_of` first: `text` points into `texts_`, and a compile drops
// the entries of files that are not open.
Server::Place Server::place(const json& params) {
  std::string uri = uri_member(params);
  Position position = position_member(params, "position");
  const Text* text = text_of(uri);
  if (!text) throw RequestError{ErrorCode::kInvalidParams, "no such document: " + uri};
  return Place{uri, path_of(uri), text, text->lines->offset(position, encoding_)};
}

int run_server(ByteSource& in, int out, Analyzer& analyzer, ReaderLimits limits) {
  bool output_failed = false;
  auto send = [&](const std::string& body) {
    std::string framed = frame(body);
    size_t written = 0;
    // write may take only part of the data, so the loop goes on from `written`; a call broken by a
    // signal is tried again. Once a write fails the flag stays set, later messages are not written
    // and the main loop ends.
    while (written < framed.size() && !output_failed) {
      ssize_t count = ::write(out, framed.data() + written, framed.size() - written);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0)
        output_failed = true;  // the editor has gone
      else
        written += static_cast<size_t>(count);
    }
  };
  Server server(analyzer, send);
  MessageReader reader(in, limits);
  // Compiling waits for a moment with nothing to read, but not for ever: a
  // client that never stops sending still gets its diagnostics.
  constexpr int kMaxMessagesBeforeIdle = 32;
  int since_idle = 0;
  while (!server.exited() && !output_failed) {
    // The reader is asked as well as the source, because the next message may already sit in its
    // buffer. In a steady stream `since_idle` reaches 32 after 32 frames, and `idle` runs before
    // the 33rd.
    if ((!reader.buffered() && !in.ready()) || since_idle >= kMaxMessagesBeforeIdle) {
      server.idle();
      since_idle = 0;
    }
    ++since_idle;
    Frame frame = reader.next();
    if (frame.kind == Frame::Kind::kEnd) break;
    if (frame.kind == Frame::Kind::kError) {
      server.frame_error(frame.error);
    } else {
      server.handle(frame.body);
    }
  }
  // Without an `exit`, whether the input ended or the output failed, the result is 1.
  return server.exited() ? server.exit_code() : 1;
}

}  // namespace morlix::lsp
