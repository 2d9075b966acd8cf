// The files a compilation reads, as the author's command finds them: the
// main file by its full name, each include file first beside the file that
// includes it and then in each search directory, unsaved buffers in place
// of what is on disk. Every file read is kept whole, so that diagnostics can
// show its lines; it is read through the file system's bounded reader, so a
// file that is not a regular file (a FIFO, /dev/zero, /dev/stdin at a
// terminal) or is longer than kMaxSourceFile is refused by its name, never
// waited on or read without end.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace morlix::frontend {

// A name with "." and "dir/.." taken out, without looking at the disk.
std::string normal_path(const std::string& name);

class SourceFiles final : public FileSystem {
 public:
  SourceFiles(FileSystem& base, std::string main_file,
              const std::map<std::string, std::string>& overlay,
              std::vector<std::string> include_dirs);

  // The compiler opens its source under this name first; it stands for the
  // main file, whatever its name.
  static constexpr const char* kMainAlias = "main.mlx";
  // No source is near this long: the longest data file holds 32 MB of text.
  static constexpr uint64_t kMaxSourceFile = 64 << 20;
  // What a data file in memory is given room for at once.
  static constexpr size_t kOutputReserve = 512 << 10;

  std::unique_ptr<InputFile> open_input(const std::string& name) override;
  // Data files go to memory.
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;

  // The include stack, as the compilation enters and leaves files.
  void entered(const std::string& file) { stack_.push_back(file); }
  void left() {
    if (stack_.size() > 1) stack_.pop_back();
  }
  const std::string& current() const { return stack_.back(); }
  // The file the last open_input found, as named in diagnostics.
  const std::string& last_found() const { return last_found_; }

  // Why the file a directive (or the main file) named could not be used,
  // with the file's name: "'x' is not a regular file (a FIFO)", "cannot read
  // 'x': Input/output error"; empty when it was not found, or was read.
  std::string problem(const std::string& name) const;
  // The reason a file's reading failed part way, with its name; empty when
  // none did. The compilation ends there.
  const std::string& read_failure() const { return read_failure_; }
  // The folders searched in vain for a file a directive named, in order.
  std::vector<std::string> searched(const std::string& name) const;

  const std::map<std::string, std::string>& texts() const { return texts_; }
  const std::map<std::string, std::vector<uint8_t>>& outputs() const { return outputs_; }
  // What was written to `name` (empty for nothing), and every text read,
  // handed over once the compilation is done with them.
  std::vector<uint8_t> take_output(const std::string& name) {
    auto it = outputs_.find(name);
    return it == outputs_.end() ? std::vector<uint8_t>() : std::move(it->second);
  }
  std::map<std::string, std::string> take_texts() { return std::move(texts_); }

 private:
  // The file's text, from the overlay or the base, into texts_.
  FileRead load(const std::string& name);

  FileSystem& base_;
  std::string main_file_;
  std::map<std::string, std::string> overlay_;  // by normal_path
  std::vector<std::string> include_dirs_;
  std::vector<std::string> stack_;
  std::string last_found_;
  std::map<std::string, std::string> texts_;
  std::vector<std::map<std::string, std::string>::node_type> earlier_;  // replaced texts, kept
  std::string read_failure_;
  std::map<std::string, std::string> problems_;               // by the name asked for
  std::map<std::string, std::vector<std::string>> searched_;  // by the name asked for
  std::map<std::string, std::vector<uint8_t>> outputs_;
};

}  // namespace morlix::frontend
