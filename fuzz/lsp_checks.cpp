#include "lsp_checks.h"

#include <string_view>

#include "lsp/jsonrpc.h"
#include "lsp/transport.h"

namespace morlix::fuzz {

using lsp::Frame;

std::string check_lsp_input(const uint8_t* data, size_t size) {
  if (size == 0) return "";
  size_t chunk = data[0] % 16 == 0 ? SIZE_MAX : data[0] % 16;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  lsp::ReaderLimits limits;
  limits.header_line = 64;
  limits.header_block = 256;
  limits.body = 4096;
  lsp::MemorySource source(bytes, chunk);
  lsp::MessageReader reader(source, limits);
  // Each frame consumes at least one byte, so a stream has at most as many
  // frames as bytes, plus the end.
  for (size_t frames = 0;; ++frames) {
    if (frames > bytes.size() + 1) return "the reader does not advance";
    Frame frame = reader.next();
    if (frame.kind == Frame::Kind::kEnd) break;
    if (frame.kind == Frame::Kind::kError) {
      if (frame.error.empty()) return "a framing error without a message";
      continue;
    }
    if (frame.body.size() > limits.body) return "a body over the limit was kept";
    lsp::Incoming message = lsp::parse_message(frame.body);
    // What the server would send back must always be writable JSON.
    if (message.kind == lsp::Incoming::Kind::kInvalid) {
      lsp::error_response(message.id, message.code, message.error);
    } else {
      lsp::response(message.id, message.params);
    }
  }
  if (reader.next().kind != Frame::Kind::kEnd) return "a frame after the end of the stream";
  return "";
}

}  // namespace morlix::fuzz
