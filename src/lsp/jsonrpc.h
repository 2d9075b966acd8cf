// JSON-RPC 2.0 as the Language Server Protocol uses it: requests (with an
// id, answered by a response), notifications (without one) and the error
// codes of both.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace morlix::lsp {

using json = nlohmann::json;

enum class ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// What a message body holds.
struct Incoming {
  enum class Kind {
    kRequest,       // `id`, `method`, `params`
    kNotification,  // `method`, `params`
    kResponse,      // an answer to a request of ours: ignored
    kInvalid,       // `code` and `error` say why; `id` when one could be read
  };
  Kind kind = Kind::kInvalid;
  json id;  // a number or a string; null when there is none
  std::string method;
  json params;  // an object, an array or null
  ErrorCode code = ErrorCode::kInvalidRequest;
  std::string error;
};

Incoming parse_message(std::string_view body);

// Message bodies, ready to frame. Text that is not valid UTF-8 is replaced
// by U+FFFD rather than refused.
std::string response(const json& id, const json& result);
// The same with a result that is JSON text already.
std::string response_text(const json& id, std::string_view result);
std::string error_response(const json& id, ErrorCode code, std::string_view message);
std::string notification(std::string_view method, const json& params);
std::string dump(const json& value);

// A request that cannot be answered, thrown by a handler and turned into an
// error response by the dispatcher.
struct RequestError {
  ErrorCode code;
  std::string message;
};

}  // namespace morlix::lsp
