// The files a compilation reads, as the author's command finds them: the
// main file by its full name, each include file first beside the file that
// includes it and then in each search directory, unsaved buffers in place
// of what is on disk. Every file read is kept whole, so that diagnostics can
// show its lines.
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

  const std::map<std::string, std::string>& texts() const { return texts_; }
  const std::map<std::string, std::vector<uint8_t>>& outputs() const { return outputs_; }

 private:
  // The file's text, from the overlay or the base; false if it cannot be read.
  bool load(const std::string& name, bool& read_failed);

  FileSystem& base_;
  std::string main_file_;
  std::map<std::string, std::string> overlay_;  // by normal_path
  std::vector<std::string> include_dirs_;
  std::vector<std::string> stack_;
  std::string last_found_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::vector<uint8_t>> outputs_;
};

}  // namespace morlix::frontend
