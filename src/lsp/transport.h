// The base protocol of the Language Server Protocol: messages framed by a
// header ("Content-Length: N", a blank line) and a body of N bytes of JSON.
// The reader never trusts its input: every header line, every header block
// and every body has a limit, a malformed frame is reported and skipped, and
// reading goes on with the next frame. Memory stays bounded whatever arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morlix::lsp {

// Where the bytes come from: standard input for the server, memory for the
// tests and the fuzzer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes; 0 only at the end of the input.
  virtual size_t read(char* buffer, size_t size) = 0;
  // Whether a read would return at once (bytes waiting or the end reached).
  // The server compiles the games it has changed when nothing is waiting.
  virtual bool ready() = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, size_t chunk = SIZE_MAX)
      : bytes_(bytes), chunk_(chunk) {}
  size_t read(char* buffer, size_t size) override;
  bool ready() override { return true; }

 private:
  std::string_view bytes_;
  size_t chunk_;  // at most this many bytes a read, to exercise partial reads
};

// A file descriptor (standard input), read as it arrives.
class FdSource final : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  size_t read(char* buffer, size_t size) override;
  bool ready() override;

 private:
  int fd_;
};

struct ReaderLimits {
  // One header line ("Content-Length: 123"), and a whole header block.
  size_t header_line = 1024;
  size_t header_block = 8192;
  // A body: a game's source sent whole on every change stays far below.
  size_t body = 64 << 20;
};

struct Frame {
  enum class Kind {
    kMessage,  // `body` holds the message's bytes
    kError,    // a frame that cannot be read; `error` says why, reading goes on
    kEnd,      // the input has ended
  };
  Kind kind = Kind::kEnd;
  std::string body;
  std::string error;
};

class MessageReader {
 public:
  explicit MessageReader(ByteSource& source, ReaderLimits limits = {})
      : source_(source), limits_(limits) {}

  // The next frame. After kEnd every call gives kEnd again.
  Frame next();

  // Bytes already read from the source and not yet consumed.
  bool buffered() const { return start_ < buffer_.size(); }

 private:
  // Reads more of the input into the buffer; false at its end.
  bool fill();
  // Drops everything up to the next "Content-Length:", where a frame most
  // likely begins; false when the input ends first.
  bool resynchronise();
  // Consumes `count` body bytes into `body`, or drops them when `body` is
  // null; false when the input ends first.
  bool read_body(uint64_t count, std::string* body);
  Frame error(std::string message);

  ByteSource& source_;
  ReaderLimits limits_;
  std::string buffer_;
  size_t start_ = 0;  // the first unconsumed byte of `buffer_`
  bool ended_ = false;
  bool lost_sync_ = false;  // the last frame was malformed: resynchronise first
};

// One framed message, ready to write.
std::string frame(std::string_view body);

}  // namespace morlix::lsp
