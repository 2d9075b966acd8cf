// The language server: the protocol's life cycle, the open documents, the
// games they belong to and the editor features over each game's analysis.
// One thread: a message is handled whole, and the games its changes touched
// are compiled (and their diagnostics published) once no message is waiting,
// so a burst of keystrokes costs one compilation.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/jsonrpc.h"
#include "lsp/syntax.h"
#include "lsp/text.h"
#include "lsp/transport.h"
#include "lsp/workspace.h"

namespace morlix::lsp {

class Server {
 public:
  // `send` writes one message body (the server frames nothing itself).
  Server(Analyzer& analyzer, std::function<void(const std::string&)> send);

  // One message body, as the reader framed it.
  void handle(std::string_view body);
  // A frame the reader could not read: answered with an error without an id.
  void frame_error(const std::string& why);
  // Compiles the games that changed and publishes their diagnostics.
  void idle();

  bool exited() const { return exited_; }
  // 0 after shutdown then exit, 1 after an exit without shutdown.
  int exit_code() const { return shutdown_ ? 0 : 1; }

 private:
  struct GameState {
    Game game;
    Analysis analysis;
    bool dirty = true;
    std::set<std::string> published;  // URIs whose last diagnostics were not empty
  };
  // A document's text, tokens and line index, for the current version.
  // Its tokens are made only when a feature asks: publishing diagnostics
  // needs the line index alone.
  struct Text {
    std::string text;
    std::optional<LineIndex> lines;
    const std::vector<Token>& tokens() const {
      if (!token_cache) token_cache = tokenize(text);
      return *token_cache;
    }
    mutable std::optional<std::vector<Token>> token_cache;
  };
  using Handler = json (Server::*)(const json& params);

  void dispatch_request(const Incoming& request);
  void dispatch_notification(const Incoming& notification);

  json initialize(const json& params);
  json shutdown(const json& params);
  json definition(const json& params);
  json references(const json& params);
  json hover(const json& params);
  json completion(const json& params);
  json document_symbol(const json& params);
  json prepare_rename(const json& params);
  json rename(const json& params);
  json code_action(const json& params);
  json workspace_symbol(const json& params);

  void did_open(const json& params);
  void did_change(const json& params);
  void did_close(const json& params);
  void did_save(const json& params);
  void did_change_watched_files(const json& params);
  void did_change_workspace_folders(const json& params);

  // The game of an open document (or a file on disk); compiled if it changed.
  GameState& game_of(const std::string& uri);
  void compile(GameState& state);
  void publish(GameState& state);
  Overlay overlay() const;
  void mark_dirty(const std::string& path);
  void forget_games_without_documents();

  // The text of a document: open, else read from disk; null when neither.
  const Text* text_of(const std::string& uri);
  const Text* text_of_path(const std::string& path);
  std::string path_of(const std::string& uri) const;
  std::string uri_of(const std::string& path) const;
  json location(const Span& span);
  json range_of(const Span& span);
  json range_of(const Text& text, size_t start, size_t end);

  // The position a request names, as a byte offset in its document.
  struct Place {
    std::string uri;
    std::string path;
    const Text* text;
    size_t offset;
  };
  Place place(const json& params);
  // The declared name at a place: its lower-case spelling and the atom.
  std::optional<std::string> name_at(const Place& place, const Token** atom = nullptr);

  Analyzer& analyzer_;
  std::function<void(const std::string&)> send_;
  Workspace workspace_;
  DocumentStore documents_;
  Encoding encoding_ = Encoding::kUtf16;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
  std::map<std::string, GameState> games_;      // by main file
  std::map<std::string, std::string> game_of_;  // a document's path: its main file
  std::map<std::string, Text> texts_;           // by path
};

// Reads messages from `in` and writes responses to the file descriptor
// `out` until exit or the end of the input; gives the exit status.
int run_server(ByteSource& in, int out, Analyzer& analyzer, ReaderLimits limits = {});

}  // namespace morlix::lsp
