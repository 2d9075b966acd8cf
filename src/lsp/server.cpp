/*
 * Takes the server through its life, from the first message to the exit status. run_server reads
 * one frame at a time and hands it to handle, which sorts it into a request or a notification and
 * looks up its method. The table in features() feeds both the lookup of requests and the
 * capabilities that initialize announces, so the two cannot drift apart. Three flags steer what is
 * accepted: requests other than initialize wait for initialized_, shutdown_ turns requests away,
 * and exited_ ends the loop. Compilation happens between messages, when the loop calls idle.
 */
#include "lsp/server.h"

#include <unistd.h>

#include <cerrno>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "lsp/features.h"
#include "lsp/params.h"

namespace morlix::lsp {

namespace {

constexpr std::string_view kServerVersion = "1.2";

// Every change compiles its game anew: a few megabytes allocated and freed
// again. glibc gives the free memory at the top of its heap back to the
// system and serves large blocks from mappings of their own, so each
// compilation faulted its pages in afresh (about 720 page faults a change on
// the largest game, a millisecond, and most of the slow outliers). The
// server keeps what it has freed for the next compilation instead: its
// memory stays at its peak, a few megabytes above its size after opening.
void keep_freed_memory() {
#if defined(__GLIBC__)
  // A static initialised by a lambda runs once in the process, however many servers are made. The
  // sizes are 64 and 32 MiB.
  static const bool done = [] {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

// The analyzer is kept by reference, so it must outlive the server.
Server::Server(Analyzer& analyzer, std::function<void(const std::string&)> send)
    : analyzer_(analyzer), send_(std::move(send)) {
  keep_freed_memory();
}

void Server::frame_error(const std::string& why) {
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

// Every request the server answers, with the capability that announces it.
const std::vector<Server::Feature>& Server::features() {
  // Rows without a capability leave the options null, and initialize skips them by the empty name.
  // A row that names a capability must give a function here, because it is called without a
  // further check.
  static json (*const yes)() = [] { return json(true); };
  static const std::vector<Feature> table = {
      {"initialize", &Server::initialize, "", nullptr},
      {"shutdown", &Server::shutdown, "", nullptr},
      {"textDocument/definition", &Server::definition, "definitionProvider", yes},
      {"textDocument/references", &Server::references, "referencesProvider", yes},
      {"textDocument/documentHighlight", &Server::document_highlight, "documentHighlightProvider",
       yes},
      {"textDocument/hover", &Server::hover, "hoverProvider", yes},
      {"textDocument/completion", &Server::completion, "completionProvider",
       [] {
         return json{{"triggerCharacters", {"("}}};
       }},
      {"textDocument/signatureHelp", &Server::signature_help, "signatureHelpProvider",
       [] {
         return json{{"triggerCharacters", {" ", "("}}, {"retriggerCharacters", {" "}}};
       }},
      {"textDocument/documentSymbol", nullptr, "documentSymbolProvider", yes,
       &Server::document_symbol},
      {"workspace/symbol", &Server::workspace_symbol, "workspaceSymbolProvider", yes},
      {"textDocument/foldingRange", &Server::folding_range, "foldingRangeProvider", yes},
      {"textDocument/semanticTokens/full", &Server::semantic_tokens, "semanticTokensProvider",
       semantic_tokens_options},
      {"textDocument/formatting", &Server::formatting, "documentFormattingProvider", yes},
      {"textDocument/rangeFormatting", &Server::range_formatting, "documentRangeFormattingProvider",
       yes},
      {"textDocument/prepareRename", &Server::prepare_rename, "", nullptr},
      {"textDocument/rename", &Server::rename, "renameProvider",
       [] {
         // This also announces textDocument/prepareRename, which is why that row has no capability
         // of its own.
         return json{{"prepareProvider", true}};
       }},
      {"textDocument/codeAction", &Server::code_action, "codeActionProvider",
       [] {
         return json{{"codeActionKinds", {"quickfix"}}};
       }},
      {"textDocument/documentLink", &Server::document_link, "documentLinkProvider",
       [] {
         return json{{"resolveProvider", false}};
       }},
  };
  return table;
}

void Server::dispatch_request(const Incoming& request) {
  // Built on the first request. The map holds pointers into the table of features(), which is
  // static and constant, so they stay good until the process ends.
  static const std::map<std::string_view, const Feature*, std::less<>> handlers = [] {
    std::map<std::string_view, const Feature*, std::less<>> by_method;
    for (const Feature& feature : features())
      by_method[feature.method] = &feature;
    return by_method;
  }();
  auto found = handlers.find(request.method);
  // The unknown method is tested first, so it gets the same answer before initialize and after
  // shutdown.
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
  // Refuses every known request from here on, a second shutdown included.
  if (shutdown_) {
    send_(error_response(request.id, ErrorCode::kInvalidRequest, "the server has shut down"));
    return;
  }
  // A failing handler must still produce an answer, or the client would wait for this id. A
  // RequestError carries its own code and message; other standard exceptions become internal
  // errors.
  try {
    const Feature& feature = *found->second;
    // Such a handler has already written its result as JSON text, which takes the place of a json
    // value to be serialised. Its row has a null handler, so this test has to come first.
    if (feature.text_handler) {
      send_(response_text(request.id, (this->*feature.text_handler)(request.params)));
    } else {
      send_(response(request.id, (this->*feature.handler)(request.params)));
    }
  } catch (const RequestError& error) {
    send_(error_response(request.id, error.code, error.message));
  } catch (const std::exception& error) {
    send_(error_response(request.id, ErrorCode::kInternalError, error.what()));
  }
}

void Server::dispatch_notification(const Incoming& notification) {
  const std::string& method = notification.method;
  // Tested before the state, so exit works even if the client never sent initialize. It only sets
  // the flag; run_server leaves its loop once this message is done.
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

// Settles the position encoding and the workspace roots, then answers with the capabilities.
// Missing or oddly typed fields are passed over and the defaults kept; only params that are no
// object, or a second call, are refused.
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
    for (const json& offered : *encodings) {
      // UTF-8 wins wherever it stands in the list, so the client's order of preference is not
      // followed.
      if (offered == "utf-8") encoding_ = Encoding::kUtf8;
    }
    if (encoding_ != Encoding::kUtf8) {
      bool utf16 = false, utf32 = false;
      for (const json& offered : *encodings) {
        utf16 = utf16 || offered == "utf-16";
        utf32 = utf32 || offered == "utf-32";
      }
      // UTF-32 is taken only when neither of the others is offered: "utf-32" alone selects it,
      // while "utf-16" with "utf-32" stays at UTF-16, as does an empty list.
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
  // The older fields count only when no workspace folder gave a path. rootPath is read only if
  // rootUri is absent or not a string, so a rootUri that cannot be turned into a path leaves the
  // roots empty.
  if (roots.empty()) {
    if (auto root = params.find("rootUri"); root != params.end() && root->is_string()) {
      if (auto path = uri_to_path(root->get<std::string>())) roots.push_back(*path);
    } else if (auto root_path = params.find("rootPath");
               root_path != params.end() && root_path->is_string()) {
      roots.push_back(root_path->get<std::string>());
    }
  }
  workspace_.set_roots(roots);
  // Set only after the checks that can refuse the request, so a client whose params were rejected
  // may try again.
  initialized_ = true;

  // Indexed by the value of Encoding, so the names must stand in the order of its enumerators.
  static const char* kEncodingNames[] = {"utf-8", "utf-16", "utf-32"};
  // A change value of 2 asks the client for incremental edits instead of the whole text each time.
  json capabilities = {
      {"positionEncoding", kEncodingNames[static_cast<int>(encoding_)]},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"workspace", {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}}},
  };
  for (const Feature& feature : features()) {
    if (!feature.capability.empty()) capabilities[feature.capability] = feature.options();
  }
  return {{"capabilities", capabilities},
          {"serverInfo", {{"name", "morlix"}, {"version", kServerVersion}}}};
}

// Only marks the state: the process goes on until exit arrives, and exit_code then gives 0 because
// of this flag.
json Server::shutdown(const json&) {
  shutdown_ = true;
  return nullptr;
}

int run_server(ByteSource& in, int out, Analyzer& analyzer, ReaderLimits limits) {
  bool output_failed = false;
  // A write may take only part of the message, so it goes on from where the last one stopped, and
  // starts again when a signal interrupts it. Any other failure sets output_failed, after which
  // later messages are dropped and the loop below ends.
  auto send = [&](const std::string& body) {
    std::string framed = frame(body);
    size_t written = 0;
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
    // Both are asked because a message may already sit in the reader's buffer while the input has
    // nothing new. In an unbroken stream, the 33rd message waits until idle has run.
    if ((!reader.buffered() && !in.ready()) || since_idle >= kMaxMessagesBeforeIdle) {
      server.idle();
      // Input is checked again below because messages may have arrived during the compilation, or
      // idle may have been forced by the limit; then the names wait for a later pause.
      since_idle = 0;
      // The names, for the next request, while the editor is still quiet.
      if (!reader.buffered() && !in.ready()) server.background();
    }
    ++since_idle;
    Frame frame = reader.next();
    if (frame.kind == Frame::Kind::kEnd) break;
    // An unreadable frame is reported and the loop goes on with the next one; only the end of the
    // input stops it.
    if (frame.kind == Frame::Kind::kError) {
      server.frame_error(frame.error);
    } else {
      server.handle(frame.body);
    }
  }
  // An input that ends, or an output that fails, before exit was received gives status 1, even
  // after a shutdown.
  return server.exited() ? server.exit_code() : 1;
}

}  // namespace morlix::lsp
