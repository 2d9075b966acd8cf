// Which file an open file or a name is, as the system knows it: its device
// and inode. Two names, or a name and an open file, are the same file when
// these agree, whatever links lead to it. Only regular files are identified:
// what is guarded against (a source overwritten by its own data file, a
// compilation reading back its own output) happens to files, while devices
// and pipes are shared on purpose (/dev/null is everybody's output).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morlix {

struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// True when both are known and the same file.
inline bool same_file(const std::optional<FileId>& a, const std::optional<FileId>& b) {
  return a && b && *a == *b;
}

// The regular file open on a descriptor, or nothing.
std::optional<FileId> identify_descriptor(int fd);

// The regular file a name leads to, links followed, or nothing.
std::optional<FileId> identify_path(const std::string& name);

}  // namespace morlix
