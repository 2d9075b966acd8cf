/*
 * Turns a message body into an `Incoming` and builds the bodies the server sends back.
 * `parse_message` reports bad input as a `kInvalid` value with a code and a text rather than by
 * throwing, so the caller can answer it directly. It checks depth, then syntax, then the members
 * of the envelope, and failures found after the id was read carry that id. Outgoing bodies all
 * pass through `dump`.
 */
#include "lsp/jsonrpc.h"

namespace morlix::lsp {

namespace {

// Deeper JSON than any protocol message needs is refused before it is
// parsed: building it would only cost memory.
constexpr int kMaxDepth = 64;

// A single pass that counts open brackets outside strings and builds nothing. 64 nested levels
// pass; the 65th opening bracket is refused.
bool too_deep(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in \" does not end the string and brackets
        // after it stay uncounted.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Incoming invalid(ErrorCode code, std::string message, json id = nullptr) {
  Incoming incoming;
  incoming.kind = Incoming::Kind::kInvalid;
  incoming.code = code;
  incoming.error = std::move(message);
  incoming.id = std::move(id);
  return incoming;
}

}  // namespace

Incoming parse_message(std::string_view body) {
  if (too_deep(body)) return invalid(ErrorCode::kParseError, "JSON nested too deeply");
  json message = json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return invalid(ErrorCode::kParseError, "invalid JSON");
  if (!message.is_object()) return invalid(ErrorCode::kInvalidRequest, "message is not an object");

  json id = nullptr;
  bool has_id = false;
  if (auto found = message.find("id"); found != message.end()) {
    // A fraction such as 1.5 is refused. A null id is accepted but counts as no id, so a message
    // with a method becomes a notification.
    if (!found->is_number_integer() && !found->is_string() && !found->is_null()) {
      return invalid(ErrorCode::kInvalidRequest, "id must be a number or a string");
    }
    id = *found;
    has_id = !found->is_null();
  }
  auto version = message.find("jsonrpc");
  if (version == message.end() || *version != "2.0") {
    return invalid(ErrorCode::kInvalidRequest, "jsonrpc must be \"2.0\"", id);
  }
  auto method = message.find("method");
  if (method == message.end()) {
    // Without a method only a reply makes sense, and that needs a real id and a result or an
    // error.
    if (has_id && (message.contains("result") || message.contains("error"))) {
      Incoming incoming;
      incoming.kind = Incoming::Kind::kResponse;
      incoming.id = id;
      return incoming;
    }
    return invalid(ErrorCode::kInvalidRequest, "message has no method", id);
  }
  if (!method->is_string())
    return invalid(ErrorCode::kInvalidRequest, "method must be a string", id);

  Incoming incoming;
  incoming.kind = has_id ? Incoming::Kind::kRequest : Incoming::Kind::kNotification;
  incoming.id = id;
  incoming.method = method->get<std::string>();
  if (auto params = message.find("params"); params != message.end()) {
    if (!params->is_object() && !params->is_array() && !params->is_null()) {
      return invalid(ErrorCode::kInvalidRequest, "params must be an object or an array", id);
    }
    incoming.params = *params;
  }
  return incoming;
}

std::string dump(const json& value) {
  // The -1 keeps the JSON on one line. With the default handler, dump would throw on invalid
  // UTF-8, which text taken from a source file may contain.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string response(const json& id, const json& result) {
  return dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string error_response(const json& id, ErrorCode code, std::string_view message) {
  return dump(json{{"jsonrpc", "2.0"},
                   {"id", id},
                   {"error", {{"code", static_cast<int>(code)}, {"message", message}}}});
}

std::string notification(std::string_view method, const json& params) {
  return dump(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

}  // namespace morlix::lsp
