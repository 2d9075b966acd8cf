#include "lsp/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lsp/workspace.h"

namespace morlix::lsp {

std::optional<std::string> read_source_file(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  // Non-blocking: opening a FIFO for reading would wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uintmax_t>(st.st_size) > kMaxSourceSize) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  text.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  // A file that grows while it is read is cut at the bound.
  for (;;) {
    if (have == text.size()) {
      if (text.size() >= kMaxSourceSize + 1) break;
      text.resize(std::min<size_t>(kMaxSourceSize + 1, text.size() + 65536));
    }
    ssize_t got = ::read(fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  if (have > kMaxSourceSize) return std::nullopt;
  text.resize(have);
  return text;
}

std::unique_ptr<InputFile> OverlayFileSystem::open_input(const std::string& name) {
  auto found = overlay_.find(name);
  if (found == overlay_.end() && !name.empty() && name[0] == '/') {
    found = overlay_.find(normal_path(name));
  }
  if (found != overlay_.end()) return std::make_unique<MemoryInputFile>(found->second);
  std::optional<std::string> text = read_source_file(name);
  if (!text) return nullptr;
  return std::make_unique<MemoryInputFile>(std::move(*text));
}

std::unique_ptr<OutputFile> OverlayFileSystem::create_output(const std::string&) {
  return nullptr;  // the frontend keeps its outputs in memory
}

}  // namespace morlix::lsp
