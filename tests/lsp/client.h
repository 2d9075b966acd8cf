// A scripted client for the language server, in-process: it sends message
// bodies to a Server and keeps what the server sends back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/jsonrpc.h"
#include "lsp/server.h"

namespace morlix::lsp::test {

class Client {
 public:
  explicit Client(Analyzer& analyzer)
      : server_(analyzer, [this](const std::string& body) { sent_.push_back(json::parse(body)); }) {
  }

  // Sends a request and answers its response (result or error).
  json request(const std::string& method, const json& params = json::object()) {
    int id = ++last_id_;
    server_.handle(dump({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}));
    server_.idle();
    for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {  // the answer is among the last
      if (it->contains("id") && (*it)["id"] == id) return *it;
    }
    ADD_FAILURE() << "no response to " << method;
    return nullptr;
  }
  void notify(const std::string& method, const json& params = json::object()) {
    server_.handle(dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
    server_.idle();
  }
  void raw(std::string_view body) { server_.handle(body); }

  json initialize(const json& capabilities = json::object(), const std::string& root = "") {
    json params = {{"processId", nullptr}, {"capabilities", capabilities}};
    if (!root.empty()) params["rootUri"] = path_to_uri(root);
    json answer = request("initialize", params);
    // The protocol wants this notification after the answer to initialize and before further
    // requests.
    notify("initialized");
    return answer;
  }
  void open(const std::string& uri, const std::string& text, int version = 1) {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "mlx"}, {"version", version}, {"text", text}}}});
  }
  void change(const std::string& uri, const std::string& text, int version) {
    // A change without a range replaces the whole document, so text is the full new content, not a
    // difference.
    notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                      {"contentChanges", {{{"text", text}}}}});
  }
  static json at(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}},
            {"position", {{"line", line}, {"character", character}}}};
  }

  // The diagnostics last published for a URI; null if none were.
  json diagnostics(const std::string& uri) const {
    json last = nullptr;
    for (const json& message : sent_) {
      if (message.value("method", "") == "textDocument/publishDiagnostics" &&
          message["params"]["uri"] == uri) {
        // There is no early exit: a later publication for a URI replaces the earlier ones, so the
        // last match counts.
        last = message["params"]["diagnostics"];
      }
    }
    return last;
  }
  std::vector<json>& sent() { return sent_; }
  Server& server() { return server_; }

 private:
  Server server_;
  std::vector<json> sent_;
  int last_id_ = 0;
};

}  // namespace morlix::lsp::test
