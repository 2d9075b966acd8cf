// Reading a message's params: every member checked for its type, a missing
// or mistyped one answered as invalid params, never trusted.
#pragma once

#include <string>

#include "lsp/jsonrpc.h"
#include "lsp/text.h"

namespace morlix::lsp {

// The other readers go through this one, so a missing key or a parent that is no object becomes a
// `RequestError`, which the dispatcher turns into an error answer or a log line. The result is a
// reference into `object` and lives only as long as that does.
inline const json& member(const json& object, const char* key) {
  if (!object.is_object())
    throw RequestError{ErrorCode::kInvalidParams, "params must be an object"};
  auto found = object.find(key);
  if (found == object.end()) {
    throw RequestError{ErrorCode::kInvalidParams, std::string("missing \"") + key + "\""};
  }
  return *found;
}

inline std::string string_member(const json& object, const char* key) {
  const json& value = member(object, key);
  if (!value.is_string()) {
    throw RequestError{ErrorCode::kInvalidParams, std::string("\"") + key + "\" must be a string"};
  }
  return value.get<std::string>();
}

inline int int_member(const json& object, const char* key) {
  const json& value = member(object, key);
  // The range is checked at 64 bits, before the narrowing cast: 2147483647 passes, 2147483648 and
  // -1 are refused. An unsigned value too big for int64_t turns negative and is refused too.
  if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > INT32_MAX) {
    throw RequestError{ErrorCode::kInvalidParams,
                       std::string("\"") + key + "\" must be a non-negative integer"};
  }
  return static_cast<int>(value.get<int64_t>());
}

inline Position position_member(const json& object, const char* key) {
  const json& value = member(object, key);
  return Position{int_member(value, "line"), int_member(value, "character")};
}

// Both ends are required; their order is not checked here.
inline Range range_member(const json& object, const char* key) {
  const json& value = member(object, key);
  return Range{position_member(value, "start"), position_member(value, "end")};
}

inline std::string uri_member(const json& params) {
  return string_member(member(params, "textDocument"), "uri");
}

}  // namespace morlix::lsp
