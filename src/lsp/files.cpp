/*
 * Reads whole source files into memory. A compilation's reads try the unsaved texts first and fall
 * back to disk, while read_source_file goes straight to disk.
 */
#include "lsp/files.h"

#include <algorithm>

#include "lsp/workspace.h"
#include "platform/file_reader.h"

namespace morlix::lsp {

std::optional<std::string> read_source_file(const std::string& path) {
  std::string text;
  if (!read_regular_file(path, kMaxSourceSize, text).ok()) return std::nullopt;
  return text;
}

FileRead OverlayFileSystem::read_file(const std::string& name, uint64_t limit,
                                      std::string& contents) {
  auto found = overlay_.find(name);
  // The name is tried as spelled first, so normal_path runs only for absolute names that miss.
  if (found == overlay_.end() && !name.empty() && name[0] == '/') {
    found = overlay_.find(normal_path(name));
  }
  if (found != overlay_.end()) {
    contents = found->second;
    return FileRead{};
  }
  // The caller's limit can lower the cap but not raise it above kMaxSourceSize.
  return read_regular_file(name, std::min<uint64_t>(limit, kMaxSourceSize), contents);
}

std::unique_ptr<InputFile> OverlayFileSystem::open_input(const std::string& name) {
  std::string text;
  if (!read_file(name, kMaxSourceSize, text).ok()) return nullptr;
  return std::make_unique<MemoryInputFile>(std::move(text));
}

std::unique_ptr<OutputFile> OverlayFileSystem::create_output(const std::string&) {
  return nullptr;  // the frontend keeps its outputs in memory
}

}  // namespace morlix::lsp
