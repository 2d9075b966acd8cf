// The file under the output stream: written in whole buffers, repositioned
// once, closed with a result.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file_id.h"

namespace morlix {

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes the bytes in one request at the current position and returns how
  // many were stored.
  virtual size_t write(const uint8_t* data, size_t size) = 0;
  // Moves to an absolute position; returns the position reached, or -1.
  virtual int64_t seek(uint32_t position) = 0;
  // 0 on success, -1 on failure.
  virtual int close() = 0;
  // The file on disk, when it is a regular one.
  virtual std::optional<FileId> identity() const { return std::nullopt; }
};

// A file held in memory, for tests and the fuzzer. Bytes written after a
// seek overwrite in place, as on disk.
class MemoryOutputFile final : public OutputFile {
 public:
  explicit MemoryOutputFile(std::vector<uint8_t>* contents) : contents_(contents) {}

  size_t write(const uint8_t* data, size_t size) override {
    // Past the end the bytes are appended, never zeroed first.
    const size_t over = std::min(size, contents_->size() - std::min(position_, contents_->size()));
    if (position_ > contents_->size()) contents_->resize(position_);
    std::copy(data, data + over, contents_->begin() + static_cast<std::ptrdiff_t>(position_));
    contents_->insert(contents_->end(), data + over, data + size);
    position_ += size;
    return size;
  }
  int64_t seek(uint32_t position) override {
    position_ = position;
    return position;
  }
  int close() override { return 0; }

 private:
  std::vector<uint8_t>* contents_;
  size_t position_ = 0;
};

}  // namespace morlix
