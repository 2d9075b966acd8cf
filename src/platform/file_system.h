// Where a compilation's files come from and go to: the real file system for
// the executable, memory for tests and the fuzzer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_reader.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace morlix {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Null when the file cannot be opened for reading.
  virtual std::unique_ptr<InputFile> open_input(const std::string& name) = 0;
  // Creates or truncates the file; null when it cannot be created.
  virtual std::unique_ptr<OutputFile> create_output(const std::string& name) = 0;
  // The regular file a name leads to, links followed, if there is one.
  virtual std::optional<FileId> identify(const std::string&) { return std::nullopt; }
  // The whole file, at most `limit` bytes, for a reader that keeps it (the
  // author's command, the language server): on disk through the bounded
  // reader (file_reader.h), which refuses what is not a regular file; by
  // default through open_input.
  virtual FileRead read_file(const std::string& name, uint64_t limit, std::string& contents);
};

// Files by name on disk, read with large buffered reads; output files are
// created with mode 0666 as reduced by the umask.
class DiskFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
  std::optional<FileId> identify(const std::string& name) override;
  FileRead read_file(const std::string& name, uint64_t limit, std::string& contents) override;
};

// Files in memory: inputs by name, outputs collected by name.
class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::string> inputs;
  std::map<std::string, std::vector<uint8_t>> outputs;

  std::unique_ptr<InputFile> open_input(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
};

}  // namespace morlix
