// How the server reads files: through the platform's bounded reader
// (platform/file_reader.h), so a name that leads to anything but a regular
// file (a FIFO, a terminal, /dev/zero, /proc/self/fd/1) is refused without
// waiting on it, and a file above kMaxSourceSize is refused before it is
// read to its end: an include directive or a project file can neither hang
// the server nor make it grow. The compilations read the editor's unsaved
// texts first.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lsp/analysis.h"
#include "platform/file_system.h"

namespace morlix::lsp {

// Far above any game the data file can hold (the largest is under 400 KB).
inline constexpr size_t kMaxSourceSize = 16 << 20;

// The text of a regular file of at most kMaxSourceSize bytes; none otherwise.
std::optional<std::string> read_source_file(const std::string& path);

// The files of a compilation: the overlay's texts by normal path, else the
// disk through the bounded reader. Nothing is copied up front, so a
// compilation costs nothing for the documents it does not read.
class OverlayFileSystem final : public FileSystem {
 public:
  explicit OverlayFileSystem(const Overlay& overlay) : overlay_(overlay) {}
  std::unique_ptr<InputFile> open_input(const std::string& name) override;
  std::unique_ptr<OutputFile> create_output(const std::string& name) override;
  FileRead read_file(const std::string& name, uint64_t limit, std::string& contents) override;

 private:
  const Overlay& overlay_;
};

}  // namespace morlix::lsp
