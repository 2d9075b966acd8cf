// The language server: the protocol's life cycle, the open documents, the
// games they belong to and the editor features over each game's analysis.
// One thread: a message is handled whole, and the games its changes touched
// are compiled (and their diagnostics published) once no message is waiting,
// so a burst of keystrokes costs one compilation.
//
// server.cpp holds the life cycle and the table of requests, each with the
// capability it announces; documents.cpp and games.cpp the open documents
// and the games; each feature is a file of its own (definition.cpp,
// hover.cpp, completion.cpp, ...).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/grammar.h"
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
  // Collects the names of the games compiled last, for the features: what
  // is left to do once the diagnostics are out and no message is waiting.
  void background();

  bool exited() const { return exited_; }
  // 0 after shutdown then exit, 1 after an exit without shutdown.
  int exit_code() const { return shutdown_ ? 0 : 1; }

  using Handler = json (Server::*)(const json& params);
  // A handler that writes its result as JSON text itself.
  using TextHandler = std::string (Server::*)(const json& params);
  // A request the server answers and the capability it announces for it.
  struct Feature {
    std::string_view method;
    Handler handler;              // null when text_handler answers
    std::string_view capability;  // empty: none to announce
    json (*options)();            // the capability's value
    TextHandler text_handler = nullptr;
  };

 private:
  struct GameState {
    Game game;
    Analysis analysis;  // the last compilation
    // The last compilation without errors, kept while the text has errors:
    // a stray ")" or a form being typed must not blank the game's names.
    std::shared_ptr<const Analysis> good;
    // What the features answer from: `analysis`, or while it has errors
    // its names together with those only the good one knew. Made when a
    // feature asks (names()).
    std::shared_ptr<const Analysis> names;
    bool stale = false;  // `names` holds names of the good analysis
    bool dirty = true;
    size_t documents = 0;             // open documents that belong to it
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

  void dispatch_request(const Incoming& request);
  void dispatch_notification(const Incoming& notification);
  static const std::vector<Feature>& features();

  json initialize(const json& params);
  json shutdown(const json& params);
  json definition(const json& params);
  json references(const json& params);
  json document_highlight(const json& params);
  json hover(const json& params);
  json completion(const json& params);
  json signature_help(const json& params);
  std::string document_symbol(const json& params);
  json workspace_symbol(const json& params);
  json folding_range(const json& params);
  json semantic_tokens(const json& params);
  json formatting(const json& params);
  json range_formatting(const json& params);
  json prepare_rename(const json& params);
  json rename(const json& params);
  json code_action(const json& params);
  json document_link(const json& params);

  void did_open(const json& params);
  void did_change(const json& params);
  void did_close(const json& params);
  void did_save(const json& params);
  void did_change_watched_files(const json& params);
  void did_change_workspace_folders(const json& params);

  // Documents and games (games.cpp).
  // Whether a URI is compiled: "file:" and "untitled:" documents are; a
  // diff view's "git:" document, or any other, is left alone.
  static bool is_compiled(const std::string& uri);
  // The game of an open document (or a file on disk); compiled if it
  // changed. Null for a document that is left alone.
  GameState* game_of(const std::string& uri);
  // The names the features answer from, collected first if they wait.
  const Analysis& names(GameState& state);
  void compile(GameState& state);
  void relocate(Analysis& names, size_t definitions, size_t references, const Analysis& good);
  void publish(GameState& state);
  void mark_dirty(const std::string& path);
  void dirty(const std::string& main);
  // Works out again which game each open document of `paths` belongs to.
  void resolve(const std::set<std::string>& paths);
  // A file's text or include lines changed: the graph learns it, and the
  // documents whose game it could change are resolved again.
  void file_changed(const std::string& path);
  void leave_game(const std::string& main);

  // The text of a document: open, else as the last compilation read it,
  // else from disk; null when none.
  const Text* text_of(const std::string& uri);
  const Text* text_of_path(const std::string& path);
  std::string path_of(const std::string& uri) const;
  std::string uri_of(const std::string& path) const;
  json location(const Span& span);
  json range_of(const Span& span);
  // A span's range in the protocol's positions.
  Range range_in_file(const Span& span);
  json range_of(const Text& text, size_t start, size_t end);

  // The position a request names, as a byte offset in its document.
  struct Place {
    std::string uri;
    std::string path;
    const Text* text;
    size_t offset;
  };
  Place place(const json& params);
  // The vocabulary word at a place, if the atom there is one (words.cpp),
  // and every use of a word (by word_key) in the files of a game.
  std::optional<WordUse> word_at(const Place& place, const Analysis* names);
  struct PlacedWord {
    std::string path;
    WordUse use;
  };
  std::vector<PlacedWord> word_uses_in(const GameState& state, const std::string& key);
  json word_hover(const GameState& state, const WordUse& word);
  json word_locations(const GameState& state, const WordUse& word);
  // The object names of an analysis, for where_in.
  static std::set<std::string> object_names(const Analysis& names);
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
  std::map<std::string, std::string> game_of_;  // an open document's path: its main file
  std::map<std::string, std::string> uri_of_;   // an open document's path: its URI
  // Indexes, so that no notification walks every game or document:
  std::map<std::string, std::set<std::string>> members_;  // a game's open documents
  std::map<std::string, std::set<std::string>> readers_;  // a file: the games that read it
  std::set<std::string> dirty_;                           // games to compile
  std::set<std::string> unnamed_;                         // games whose names wait
  Overlay overlay_;                                       // the open documents' texts, by path
  std::map<std::string, Text> texts_;                     // by path
  // Analyses replaced by a compilation, freed in background().
  std::vector<std::shared_ptr<const void>> retired_;
};

// Reads messages from `in` and writes responses to the file descriptor
// `out` until exit or the end of the input; gives the exit status.
int run_server(ByteSource& in, int out, Analyzer& analyzer, ReaderLimits limits = {});

}  // namespace morlix::lsp
