// The language server's message reader and JSON-RPC layer on hostile byte
// streams: every stream must be read to its end in bounded memory, every
// frame must respect the limits, and every body must be classified (as a
// message or as the error the server would answer) without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lsp/jsonrpc.h"
#include "lsp/transport.h"

using morlix::lsp::Frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets how the stream arrives: whole, or in short reads.
  size_t chunk = data[0] % 16 == 0 ? SIZE_MAX : data[0] % 16;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  morlix::lsp::ReaderLimits limits;
  limits.header_line = 64;
  limits.header_block = 256;
  limits.body = 4096;
  morlix::lsp::MemorySource source(bytes, chunk);
  morlix::lsp::MessageReader reader(source, limits);
  // Each frame consumes at least one byte, so a stream has at most as many
  // frames as bytes, plus the end.
  for (size_t frames = 0;; ++frames) {
    if (frames > bytes.size() + 1) {
      std::fprintf(stderr, "check failed: the reader does not advance\n");
      std::abort();
    }
    Frame frame = reader.next();
    if (frame.kind == Frame::Kind::kEnd) break;
    if (frame.kind == Frame::Kind::kError) {
      if (frame.error.empty()) std::abort();
      continue;
    }
    if (frame.body.size() > limits.body) {
      std::fprintf(stderr, "check failed: a body over the limit was kept\n");
      std::abort();
    }
    morlix::lsp::Incoming message = morlix::lsp::parse_message(frame.body);
    // What the server would send back must always be writable JSON.
    if (message.kind == morlix::lsp::Incoming::Kind::kInvalid) {
      morlix::lsp::error_response(message.id, message.code, message.error);
    } else {
      morlix::lsp::response(message.id, message.params);
    }
  }
  if (reader.next().kind != Frame::Kind::kEnd) std::abort();
  return 0;
}
