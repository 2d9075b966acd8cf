// The one sink for everything a compilation prints: banner, progress lines,
// diagnostics and statistics. The executable passes stdout; tests and the
// fuzzer pass a string to capture the output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_id.h"

namespace morlix {

class Console {
 public:
  explicit Console(std::FILE* file) : file_(file) {}
  explicit Console(std::string* buffer) : buffer_(buffer) {}
  // Discards everything: for benchmarks and fuzzing.
  Console() = default;

  // To a file a line at a time: a line is written in pieces ("[ ", a kind,
  // a name, " ]\n"), and one fwrite a line costs a fraction of one a piece.
  // A line is never held back past its newline, nor past a flush.
  void write(std::string_view text) {
    if (buffer_) {
      buffer_->append(text);
    } else if (file_) {
      line_.append(text);
      if (!line_.empty() && (line_.back() == '\n' || line_.size() >= kLongestHeldLine))
        write_line();
    }
  }
  void write(char c) { write(std::string_view(&c, 1)); }
  void write_number(long value) { write(std::to_string(value)); }
  // True when everything written is thrown away, so that a writer may
  // leave out what it would only build to be written.
  bool discards() const { return !file_ && !buffer_; }
  void flush() {
    if (!file_) return;
    write_line();
    if (std::fflush(file_) != 0) failed();
  }

  // The regular file the console writes to, if it writes to one.
  std::optional<FileId> identity() const {
    return file_ ? identify_descriptor(fileno(file_)) : std::nullopt;
  }

  // 0 while everything written has reached the file; otherwise the error
  // (an errno value) of the first write that failed. The compilation goes on
  // regardless: the program reports it at the end.
  int error() const { return error_; }
  // Marks the output lost before anything was written, as when the file's
  // descriptor was closed.
  void set_lost(int error) {
    if (error_ == 0) error_ = error;
  }

 private:
  static constexpr size_t kLongestHeldLine = 4096;
  void failed() { set_lost(errno != 0 ? errno : EIO); }
  void write_line() {
    if (line_.empty()) return;
    if (std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) failed();
    line_.clear();
  }

  std::FILE* file_ = nullptr;
  std::string* buffer_ = nullptr;
  std::string line_;  // written to file_ at its end
  int error_ = 0;
};

}  // namespace morlix
