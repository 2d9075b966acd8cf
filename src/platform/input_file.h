// A file being read as source: bytes 0..255, then -1 at its physical end.
// The fast path is an inline pointer walk; refilling is the only virtual call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_id.h"

namespace morlix {

class InputFile {
 public:
  virtual ~InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  int get() {
    if (next_ != end_) return *next_++;
    return refill() ? *next_++ : -1;
  }

  // The bytes not yet handed out by get(), without consuming them; the caller
  // then skips what it used with advance(). Empty means refill with get().
  const uint8_t* buffered_begin() const { return next_; }
  const uint8_t* buffered_end() const { return end_; }
  void advance(const uint8_t* to) { next_ = to; }

  // True once reading has failed: the file then ended early, which is not its
  // end, and the compilation must not go on as if it were.
  bool read_failed() const { return read_failed_; }

  // The file on disk, when it is a regular one.
  virtual std::optional<FileId> identity() const { return std::nullopt; }

 protected:
  InputFile() = default;
  // Makes [next_, end_) hold at least one more byte; false at the end.
  virtual bool refill() = 0;

  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool read_failed_ = false;
};

// A source held in memory, for tests and the fuzzer.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string contents) : contents_(std::move(contents)) {
    next_ = reinterpret_cast<const uint8_t*>(contents_.data());
    end_ = next_ + contents_.size();
  }

 protected:
  bool refill() override { return false; }

 private:
  std::string contents_;
};

}  // namespace morlix
