/*
 * Writes and reads saved games on disk, turning each failure into a short reason in `error`. A
 * write first asks refusal() about the name, then passes the bytes through a ReplacementFile. A
 * read maps the outcome of read_regular_file to the bytes or a message. No state is kept between
 * calls.
 */
#include "runtime/file_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_reader.h"
#include "platform/replacement_file.h"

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
  // A file shorter than the magic, even an empty one, fails on the count and is refused.
  if (n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kSaveMagic)
    return "";
  return "the file exists and is not a saved game";
}

}  // namespace

bool FileStorage::write(const std::string& name, std::span<const uint8_t> bytes,
                        std::string& error) {
  // stat stops at the first zero byte, so for "a\0b" refusal() would examine "a", another name.
  if (name.find('\0') != std::string::npos) {
    error = "a file name holds no zero byte";
    return false;
  }
  error = refusal(name);
  if (!error.empty()) return false;
  ReplacementFile file(name);
  // Each step runs only if the one before succeeded, so commit is never reached after a failed
  // append.
  return file.open(error) && file.append(bytes.data(), bytes.size(), error) && file.commit(error);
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
      // Taking the last ": " keeps one inside the name from cutting early: "a: b: Permission
      // denied" gives "Permission denied".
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
