// The one sink for everything a compilation prints: banner, progress lines,
// diagnostics and statistics. The executable passes stdout; tests and the
// fuzzer pass a string to capture the output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace morlix {

class Console {
 public:
  explicit Console(std::FILE* file) : file_(file) {}
  explicit Console(std::string* buffer) : buffer_(buffer) {}
  // Discards everything: for benchmarks and fuzzing.
  Console() = default;

  void write(std::string_view text) {
    if (buffer_) {
      buffer_->append(text);
    } else if (file_) {
      std::fwrite(text.data(), 1, text.size(), file_);
    }
  }
  void write(char c) { write(std::string_view(&c, 1)); }
  void write_number(long value) { write(std::to_string(value)); }
  void flush() {
    if (file_) std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
  std::string* buffer_ = nullptr;
};

}  // namespace morlix
