/*
 * Turns a message body into an Incoming and prints the bodies that go back. parse_message()
 * reports a malformed message as kInvalid with a code and text instead of throwing, so the caller
 * has one result type to look at. Its checks run from the raw text inwards: depth, syntax, id,
 * version, method, params. The printing functions return bare bodies, without the transport's
 * framing.
 */
#include "lsp/jsonrpc.h"

namespace morlix::lsp {

namespace {

// Deeper JSON than any protocol message needs is refused before it is
// parsed: building it would only cost memory.
constexpr int kMaxDepth = 64;

// Counts brackets outside strings: 64 open levels pass, the 65th is refused. It does not check
// that brackets match; that is left to the parser.
bool too_deep(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and brackets after it
        // are not counted.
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

// Gives -1 when fewer than four characters are left or one is no hex digit; "D83D" gives 0xD83D.
int hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// A "\uD800" without its other half is no character, and the JSON parser
// refuses the whole message for it; editors send them (a buffer cut in the
// middle of a pair): each becomes U+FFFD, as a decoder takes a bad byte.
std::string replace_lone_surrogates(std::string_view body) {
  std::string fixed;
  size_t copied = 0;
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] != '\\') continue;
    if (body[i + 1] != 'u') {
      ++i;  // an escaped character: "\\u" is no escape of a code unit
      continue;
    }
    int unit = hex4(body, i + 2);
    // Also passes over hex4's -1: a malformed escape stays as it is, for the parser to refuse.
    if (unit < 0xD800 || unit > 0xDFFF) continue;
    bool paired = false;
    // Only a high half, D800 to DBFF, can begin a pair, and the low half's escape must follow
    // directly, six characters on.
    if (unit <= 0xDBFF && i + 7 < body.size() && body[i + 6] == '\\' && body[i + 7] == 'u') {
      int low = hex4(body, i + 8);
      paired = low >= 0xDC00 && low <= 0xDFFF;
    }
    if (paired) {
      // A pair is 12 characters, and the loop's own ++i adds the last one. The lone half below is
      // 6, hence 5 there.
      i += 11;
      continue;
    }
    fixed.append(body.substr(copied, i - copied));
    fixed += "\\ufffd";
    copied = i + 6;
    i += 5;
  }
  // Each replacement moves copied to 6 or more, so 0 means nothing was changed; the empty result
  // tells parse_message() that a second parse is pointless.
  if (copied == 0) return {};
  fixed.append(body.substr(copied));
  return fixed;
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
  // The repair runs only after a failed parse, so a well-formed message is parsed once and not
  // scanned for surrogates.
  if (message.is_discarded() && body.find("\\u") != std::string_view::npos) {
    if (std::string fixed = replace_lone_surrogates(body); !fixed.empty())
      message = json::parse(fixed, nullptr, /*allow_exceptions=*/false);
  }
  if (message.is_discarded()) return invalid(ErrorCode::kParseError, "invalid JSON");
  if (!message.is_object()) return invalid(ErrorCode::kInvalidRequest, "message is not an object");

  json id = nullptr;
  bool has_id = false;
  // The id is read before the other members, so that the refusals further down can carry it. A
  // fraction such as 1.5 is refused; a null id is accepted but counts as none, which makes the
  // message a notification.
  if (auto found = message.find("id"); found != message.end()) {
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
    // With no method, an id together with a result or an error makes it a response; only the id is
    // kept.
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
  // Absent params leave incoming.params null, the same as an explicit null.
  if (auto params = message.find("params"); params != message.end()) {
    if (!params->is_object() && !params->is_array() && !params->is_null()) {
      return invalid(ErrorCode::kInvalidRequest, "params must be an object or an array", id);
    }
    incoming.params = *params;
  }
  return incoming;
}

std::string dump(const json& value) {
  // An indent of -1 prints everything on one line, and the replace handler keeps dump() from
  // throwing on bad UTF-8.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string response(const json& id, const json& result) {
  return dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string response_text(const json& id, std::string_view result) {
  // The members stand in the sorted order in which json prints its keys, so the text equals
  // response()'s for a result printed by dump(). The result goes in unchecked and must be one
  // complete JSON value.
  std::string text = R"({"id":)" + dump(id) + R"(,"jsonrpc":"2.0","result":)";
  text += result;
  text += '}';
  return text;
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
