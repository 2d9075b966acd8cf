/*
 * Reads regular files whole and other input line by line, with failures described in a FileRead
 * instead of thrown. Both read_regular_file overloads go through one template, which opens and
 * checks the file, compares its reported size with the limit, and then lets read_all count the
 * bytes that really arrive. A script takes the other path: open_stream_file gives a descriptor,
 * and LineInput cuts what it reads into lines. Both open functions reset the FileRead first, so a
 * result describes the latest call alone.
 */
#include "platform/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morlix {
namespace {

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

void fail(FileRead& read, ReadOutcome outcome, std::string problem, int error = 0) {
  read.outcome = outcome;
  read.problem = std::move(problem);
  read.error = error;
}

// Reads the whole of `fd` into `out`, up to `limit` bytes; a byte more is
// read only to tell that there is one. The bytes go straight into `out`,
// sized for all that the file's size says and one byte more, which a read
// that meets the end leaves unused; only a file that has grown takes more.
template <typename Bytes>
void read_all(int fd, const std::string& path, uint64_t limit, uint64_t size_hint, Bytes& out,
              FileRead& read) {
  constexpr size_t kChunk = 64 * 1024;
  out.clear();
  // A file reported as 10 bytes, under a limit of 100, gets 11: the first read can fill 10, and
  // the next has one byte of room in which to meet the end without growing the buffer.
  out.resize(size_hint < limit ? static_cast<size_t>(size_hint) + 1 : kChunk);
  size_t size = 0;
  for (;;) {
    // A read into no space returns 0 and would pass for the end of the file, so a full buffer
    // grows first.
    if (size == out.size()) out.resize(size + kChunk);
    const ssize_t n = ::read(fd, out.data() + size, out.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail(read, ReadOutcome::kReadFailed,
           "cannot read " + quoted(path) + ": " + std::strerror(errno), errno);
      out.clear();
      return;
    }
    if (n == 0) break;
    size += static_cast<size_t>(n);
    // The reported size may be too small, as for a file still being written, so the limit is
    // checked again on the bytes counted.
    if (size > limit) {
      fail(read, ReadOutcome::kTooLong,
           quoted(path) + " is longer than " + std::to_string(limit) + " bytes");
      out.clear();
      return;
    }
  }
  out.resize(size);
}

template <typename Bytes>
FileRead read_regular(const std::string& path, uint64_t limit, Bytes& contents) {
  FileRead read;
  contents.clear();
  const int fd = open_regular_file(path, read);
  // The reason is already in `read`, and `contents` stays empty.
  if (fd < 0) return read;
  struct stat st;
  uint64_t size = 0;
  if (::fstat(fd, &st) == 0) size = static_cast<uint64_t>(st.st_size);
  if (size > limit) {
    fail(read, ReadOutcome::kTooLong,
         quoted(path) + " is longer than " + std::to_string(limit) + " bytes");
  } else {
    read_all(fd, path, limit, size, contents, read);
  }
  ::close(fd);
  return read;
}

}  // namespace

int open_regular_file(const std::string& path, FileRead& read) {
  read = FileRead{};
  // c_str() ends at the first zero byte, so the system would open a different, shorter name.
  if (path.find('\0') != std::string::npos) {
    fail(read, ReadOutcome::kCannotOpen,
         "cannot open " + quoted(path) + ": a zero byte in the name");
    return -1;
  }
  // O_NONBLOCK: opening a FIFO would wait for a writer. The flag does not
  // change how a regular file reads, and nothing else is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    fail(read, ReadOutcome::kCannotOpen,
         "cannot open " + quoted(path) + ": " + std::strerror(errno), errno);
    return -1;
  }
  // The check is made on the descriptor, not the name, so it holds for the file opened even if the
  // name is replaced meanwhile.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    fail(read, ReadOutcome::kCannotOpen,
         "cannot open " + quoted(path) + ": " + std::strerror(errno), errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    // The message is built before close, which may change errno in the similar branch above.
    fail(read, ReadOutcome::kNotRegular,
         quoted(path) + " is not a regular file (" + kind_of(st.st_mode) + ")");
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  read.identity = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return fd;
}

int open_stream_file(const std::string& path, FileRead& read) {
  read = FileRead{};
  if (path.find('\0') != std::string::npos) {
    fail(read, ReadOutcome::kCannotOpen,
         "cannot open " + quoted(path) + ": a zero byte in the name");
    return -1;
  }
  int fd;
  do {
    // An open that waits for a FIFO's writer can be interrupted by a signal, and is then tried
    // again.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    fail(read, ReadOutcome::kCannotOpen,
         "cannot open " + quoted(path) + ": " + std::strerror(errno), errno);
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    fail(read, ReadOutcome::kNotRegular, quoted(path) + " is a directory");
    ::close(fd);
    return -1;
  }
  return fd;
}

FileRead read_regular_file(const std::string& path, uint64_t limit, std::string& contents) {
  return read_regular(path, limit, contents);
}

FileRead read_regular_file(const std::string& path, uint64_t limit,
                           std::vector<uint8_t>& contents) {
  return read_regular(path, limit, contents);
}

// Overwrites the buffer, so next() calls it only once every byte there is consumed. The end and a
// failure both set `ended_`, after which the descriptor is not read again.
bool LineInput::refill() {
  if (ended_) return false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_failed_ = true;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    next_ = 0;
    end_ = static_cast<size_t>(n);
    return true;
  }
}

std::optional<std::string> LineInput::next() {
  std::string line;
  cut_ = false;
  bool any = false;
  for (;;) {
    if (next_ == end_ && !refill()) {
      // Without a byte read there is no line; otherwise the input ended inside a last line, which
      // is returned.
      if (!any) return std::nullopt;
      break;
    }
    any = true;
    const char* begin = buffer_ + next_;
    const void* found = std::memchr(begin, '\n', end_ - next_);
    const size_t length = found ? static_cast<const char*>(found) - begin : end_ - next_;
    // With a maximum of 5, "abcdefgh" has length 8 and room 5: "abcde" is kept, `cut_` is set, and
    // `next_` still moves past all 8.
    const size_t room = max_line_ - std::min(max_line_, line.size());
    if (length > room) cut_ = true;
    line.append(begin, std::min(length, room));
    next_ += length;
    if (found) {
      ++next_;
      break;
    }
  }
  // Stripped from the joined line, so a "\r\n" split between two refills is handled too. In a cut
  // line a final '\r' may come from its middle, so it stays.
  if (!line.empty() && line.back() == '\r' && !cut_) line.pop_back();
  return line;
}

}  // namespace morlix
