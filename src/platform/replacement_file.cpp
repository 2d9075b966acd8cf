/*
 * Writes go to a temporary file that a rename finally puts in the target's place, or straight to
 * the target when it exists and is not a regular file. The calls run open, append as often as
 * needed, then commit, which calls finish itself. Two members carry the state: fd_ is negative
 * while nothing is open, and temporary_ is non-empty while a file waits to be renamed or removed.
 * Failures go through abandon, which resets both.
 */
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morlix {
namespace {

// `name` with its symbolic links followed, as far as they lead: the file a
// write through the name would reach (which need not exist yet).
std::string follow_links(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    // readlink cuts a long target without saying so, so a full buffer may hold only part of one;
    // the walk then stops at the path reached so far.
    if (n < 0 || static_cast<size_t>(n) >= sizeof target) break;
    std::string next(target, static_cast<size_t>(n));
    // A relative target counts from the link's own directory: saves/now leading to game1 becomes
    // saves/game1.
    if (next[0] != '/') {
      const size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = std::move(next);
  }
  return path;
}

// A name of this process's own beside `target`.
std::string temporary_name(const std::string& target, int attempt) {
  return target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// The error comes in as an argument because close and unlink may change errno.
bool ReplacementFile::abandon(std::string& problem, int error) {
  problem = std::strerror(error);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  return false;
}

bool ReplacementFile::open(std::string& problem) {
  if (name_.empty() || name_.find('\0') != std::string::npos) return abandon(problem, ENOENT);
  target_ = follow_links(name_);
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return abandon(problem, EISDIR);
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ >= 0 || abandon(problem, errno);
  }
  // Beside the target, so that the rename stays on one file system.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = temporary_name(target_, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary_.clear();  // not ours to remove
  return abandon(problem, error);
}

bool ReplacementFile::append(const void* data, size_t size, std::string& problem) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that stores nothing without an error is reported as a full device, since repeating
    // it might never end.
    if (n <= 0) return abandon(problem, n < 0 ? errno : ENOSPC);
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReplacementFile::finish(std::string& problem) {
  if (fd_ < 0) return true;
  if (!temporary_.empty() && ::fsync(fd_) != 0) return abandon(problem, errno);
  // Cleared before the close, so that abandon cannot close the same number twice.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return abandon(problem, errno);
  return true;
}

bool ReplacementFile::commit(std::string& problem) {
  if (!finish(problem)) return false;
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return abandon(problem, errno);
  temporary_.clear();
  return true;
}

}  // namespace morlix
