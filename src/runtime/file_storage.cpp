#include "runtime/file_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_reader.h"

namespace morlix::runtime {

namespace {

// The first bytes of every saved game (save_file.cpp).
constexpr std::string_view kSaveMagic = "MLXSAVE1";

// Empty when a save may take `name`: nothing is there, or a saved game is;
// otherwise why not.
std::string refusal(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  FileRead read;
  const int fd = open_regular_file(name, read);
  if (fd < 0) {
    if (read.outcome == ReadOutcome::kNotRegular) return "it is not a file";
    return read.problem;
  }
  char head[kSaveMagic.size()];
  ssize_t n;
  do {
    n = ::read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kSaveMagic)
    return "";
  return "the file exists and is not a saved game";
}

bool write_all(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileStorage::write(const std::string& name, std::span<const uint8_t> bytes,
                        std::string& error) {
  if (name.find('\0') != std::string::npos) {
    error = "a file name holds no zero byte";
    return false;
  }
  error = refusal(name);
  if (!error.empty()) return false;
  // A fresh name beside the final one (the rename stays on one file system),
  // never an existing file: O_EXCL refuses one, and a link at that name too.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = name + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  int saved_errno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  if (ok && std::rename(temporary.c_str(), name.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    error = std::strerror(saved_errno ? saved_errno : EIO);
  }
  return ok;
}

std::optional<std::vector<uint8_t>> FileStorage::read(const std::string& name, std::string& error) {
  std::vector<uint8_t> bytes;
  const FileRead read = read_regular_file(name, kMaxSaveFile, bytes);
  switch (read.outcome) {
    case ReadOutcome::kRead:
      return bytes;
    case ReadOutcome::kCannotOpen: {
      // The system's reason alone: the player typed the name.
      const size_t colon = read.problem.rfind(": ");
      error = colon == std::string::npos ? read.problem : read.problem.substr(colon + 2);
      break;
    }
    case ReadOutcome::kNotRegular:
      error = "it is not a file";
      break;
    case ReadOutcome::kTooLong:
      error = "it is not a saved game";
      break;
    case ReadOutcome::kReadFailed:
      error = "it could not be read";
      break;
  }
  return std::nullopt;
}

}  // namespace morlix::runtime
