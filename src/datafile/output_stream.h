// The only path by which bytes reach the data file: buffered, counted, and
// scrambled on request. A failure of the file system is fatal.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "datafile/format.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace morlix {

class FileSystem;

inline constexpr size_t kOutputBufferSize = 8192;

class OutputStream {
 public:
  explicit OutputStream(Console& console) : console_(console) {}

  // Which of its fatal errors ended the run, if one did: the driver tells
  // its watcher by this, not by the message.
  enum class Failure : uint8_t { kNone, kCreate, kWrite, kSeek };
  Failure failure() const { return failure_; }

  // Creates or truncates the file; fatal "can't create output file".
  void create_output(FileSystem& files, const std::string& name);

  void write_raw_byte(uint8_t b) {
    buffer_[fill_++] = b;
    ++output_position_;
    if (fill_ == kOutputBufferSize) flush_output();
  }
  void write_data_byte(uint8_t b) { write_raw_byte(data_scramble(b)); }
  void write_data_word(uint16_t w) {
    write_data_byte(uint8_t(w & 0xFF));
    write_data_byte(uint8_t(w >> 8));
  }
  void write_data_bytes(const uint8_t* bytes, size_t length) {
    write_bytes(bytes, length, [](uint8_t b) { return data_scramble(b); });
  }
  void write_text_byte(uint8_t b) { write_raw_byte(text_scramble(b)); }
  void write_text_bytes(const uint8_t* bytes, size_t length) {
    write_bytes(bytes, length, [](uint8_t b) { return text_scramble(b); });
  }

  // Writes the buffered bytes in one request; fatal "error writing to output
  // file" when fewer are stored.
  void flush_output();
  // Flushes, then moves to an absolute position; fatal "error positioning
  // output file" when the position cannot be reached.
  void seek_output(uint32_t position);
  // Flushes and closes: 0 on success, -1 on failure (printing nothing).
  int close_output();

  // Where the next byte handed over will land; 32 bits, as the text area alone
  // may pass 64 KB.
  uint32_t output_position() const { return output_position_; }

  // The data file on disk, while it is open and a regular file.
  std::optional<FileId> identity() const { return file_ ? file_->identity() : std::nullopt; }

 private:
  // Each byte of the run through `scramble`, in order, a buffer at a time:
  // the buffer is flushed at the same bytes as byte by byte.
  template <typename Scramble>
  void write_bytes(const uint8_t* bytes, size_t length, Scramble scramble) {
    while (length > 0) {
      const size_t n = std::min(length, kOutputBufferSize - fill_);
      uint8_t* out = buffer_.data() + fill_;
      for (size_t i = 0; i < n; ++i)
        out[i] = scramble(bytes[i]);
      fill_ += n;
      output_position_ += static_cast<uint32_t>(n);
      bytes += n;
      length -= n;
      if (fill_ == kOutputBufferSize) flush_output();
    }
  }

  Failure failure_ = Failure::kNone;
  Console& console_;
  std::unique_ptr<OutputFile> file_;
  std::array<uint8_t, kOutputBufferSize> buffer_;
  size_t fill_ = 0;
  uint32_t output_position_ = 0;
};

}  // namespace morlix
