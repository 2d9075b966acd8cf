#include "lsp/transport.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace morlix::lsp {

namespace {

constexpr size_t kReadChunk = 64 << 10;
constexpr std::string_view kMarker = "content-length:";
// Digits enough for any body the limits accept, few enough never to overflow.
constexpr size_t kMaxLengthDigits = 18;

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_lower(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (lower(text[i]) != lower_word[i]) return false;
  }
  return true;
}

// Position of the next "Content-Length:" (any case) at or after `from`.
size_t find_marker(std::string_view text, size_t from) {
  for (size_t i = from; i + kMarker.size() <= text.size(); ++i) {
    if (equals_lower(text.substr(i, kMarker.size()), kMarker)) return i;
  }
  return std::string_view::npos;
}

// A header field name is an HTTP token.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// The header block's fields. Returns the error, or "" with `length` set.
std::string parse_header(std::string_view block, const ReaderLimits& limits, uint64_t& length) {
  bool have_length = false;
  while (!block.empty()) {
    size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > limits.header_line) return "header line too long";
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + colon, is_token_char)) {
      return "malformed header line";
    }
    std::string_view name = line.substr(0, colon);
    std::string_view value = trim(line.substr(colon + 1));
    if (!equals_lower(name, "content-length")) continue;  // Content-Type and others
    if (value.empty() || value.size() > kMaxLengthDigits ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return "invalid Content-Length";
    }
    uint64_t parsed = 0;
    for (char c : value)
      parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
    if (have_length && parsed != length) return "conflicting Content-Length headers";
    length = parsed;
    have_length = true;
  }
  return have_length ? "" : "missing Content-Length header";
}

}  // namespace

size_t MemorySource::read(char* buffer, size_t size) {
  size_t count = std::min({size, chunk_, bytes_.size()});
  std::memcpy(buffer, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

size_t FdSource::read(char* buffer, size_t size) {
  for (;;) {
    ssize_t count = ::read(fd_, buffer, size);
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) return 0;  // a read error ends the input like its end
  }
}

bool FdSource::ready() {
  pollfd request{fd_, POLLIN, 0};
  return ::poll(&request, 1, 0) > 0;
}

bool MessageReader::fill() {
  if (ended_) return false;
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadChunk);
  size_t count = source_.read(buffer_.data() + old_size, kReadChunk);
  buffer_.resize(old_size + count);
  if (count == 0) ended_ = true;
  return count > 0;
}

bool MessageReader::resynchronise() {
  for (;;) {
    size_t at = find_marker(buffer_, start_);
    if (at != std::string::npos) {
      start_ = at;
      lost_sync_ = false;
      return true;
    }
    // Keep only what could be the beginning of a marker split by a read.
    size_t keep = std::min(buffer_.size() - start_, kMarker.size() - 1);
    start_ = buffer_.size() - keep;
    if (!fill()) {
      start_ = buffer_.size();
      return false;
    }
  }
}

bool MessageReader::read_body(uint64_t count, std::string* body) {
  while (count > 0) {
    if (start_ == buffer_.size() && !fill()) return false;
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, buffer_.size() - start_));
    if (body) body->append(buffer_, start_, take);
    start_ += take;
    count -= take;
  }
  return true;
}

Frame MessageReader::error(std::string message) {
  Frame frame;
  frame.kind = Frame::Kind::kError;
  frame.error = std::move(message);
  return frame;
}

Frame MessageReader::next() {
  if (lost_sync_ && !resynchronise()) return Frame{};

  // Blank lines between frames are tolerated.
  for (;;) {
    while (start_ < buffer_.size() && (buffer_[start_] == '\r' || buffer_[start_] == '\n')) {
      ++start_;
    }
    if (start_ < buffer_.size()) break;
    if (!fill()) return Frame{};
  }

  // The header block ends with an empty line (CR LF, or a bare LF).
  size_t scanned = start_;
  size_t block_end = std::string::npos, body_start = 0;
  for (;;) {
    size_t newline = buffer_.find('\n', scanned);
    while (newline != std::string::npos) {
      size_t next = newline + 1;
      if (next < buffer_.size() && buffer_[next] == '\n') {
        block_end = newline;
        body_start = next + 1;
        break;
      }
      if (next + 1 < buffer_.size() && buffer_[next] == '\r' && buffer_[next + 1] == '\n') {
        block_end = newline;
        body_start = next + 2;
        break;
      }
      if (next + 1 >= buffer_.size()) break;  // the next line's start is still unread
      newline = buffer_.find('\n', next);
    }
    if (block_end != std::string::npos) break;
    scanned = std::max(scanned, buffer_.size() > 2 ? buffer_.size() - 2 : start_);
    if (buffer_.size() - start_ > limits_.header_block) {
      start_ += 1;
      lost_sync_ = true;
      return error("message header too long");
    }
    size_t scanned_from_start = scanned - start_;  // fill() may move the bytes
    if (!fill()) {
      start_ = buffer_.size();
      return error("input ended inside a message header");
    }
    scanned = start_ + scanned_from_start;
  }

  std::string_view block(buffer_.data() + start_, block_end - start_);
  if (block.size() > limits_.header_block) {
    start_ += 1;
    lost_sync_ = true;
    return error("message header too long");
  }
  uint64_t length = 0;
  std::string problem = parse_header(block, limits_, length);
  if (!problem.empty()) {
    // Noise (the rest of a body longer than its Content-Length said) is
    // dropped up to the next frame's header, which may follow within the
    // same lines; a well-formed header that says no usable length is dropped
    // whole with whatever body it had.
    start_ = problem == "malformed header line" || problem == "header line too long" ? start_ + 1
                                                                                     : body_start;
    lost_sync_ = true;
    return error(problem);
  }
  start_ = body_start;

  if (length > limits_.body) {
    if (!read_body(length, nullptr)) return error("input ended inside a message body");
    return error("message of " + std::to_string(length) + " bytes is over the limit of " +
                 std::to_string(limits_.body));
  }
  Frame frame;
  frame.kind = Frame::Kind::kMessage;
  if (!read_body(length, &frame.body)) return error("input ended inside a message body");
  return frame;
}

std::string frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace morlix::lsp
