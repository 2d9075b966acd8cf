// The one way the toolchain reads a file it is named: sources and includes
// (`morlix build`, the language server), data files, symbol files,
// walkthroughs, scripts and saved games. Every read is bounded: a file
// longer than its limit is refused before it is read to its end (it may
// have none, as /dev/zero), and where a regular file is meant anything else
// (a FIFO, a device, a directory) is refused by its name without waiting on
// it. The compiler's own reading (morlixc) is DiskFileSystem's, unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_id.h"

namespace morlix {

enum class ReadOutcome {
  kRead,        // the whole file is in hand
  kCannotOpen,  // missing, forbidden, a zero byte in the name, ...
  kNotRegular,  // a FIFO, a device, a socket, a directory
  kTooLong,     // more bytes than the limit
  kReadFailed,  // opened, but a read failed (/proc/self/mem)
};

struct FileRead {
  ReadOutcome outcome = ReadOutcome::kRead;
  // Why, with the file's name, ready to print: "cannot open 'x': No such
  // file or directory", "'x' is not a regular file (a FIFO)", "'x' is
  // longer than 1048576 bytes", "cannot read 'x': Input/output error".
  std::string problem;
  int error = 0;  // errno, when the system gave the reason
  // The file read, when it was one (to compare with outputs).
  std::optional<FileId> identity;
  bool ok() const { return outcome == ReadOutcome::kRead; }
};

// Reads all of the regular file `path`, at most `limit` bytes, into
// `contents` (replaced).
FileRead read_regular_file(const std::string& path, uint64_t limit, std::string& contents);
FileRead read_regular_file(const std::string& path, uint64_t limit, std::vector<uint8_t>& contents);

// Opens the regular file `path` for reading, never blocking (a FIFO with no
// writer would hold an ordinary open for ever): the descriptor, or -1 with
// the reason in `read`. The caller closes it.
int open_regular_file(const std::string& path, FileRead& read);

// Opens `path` for reading as a stream of lines (a script): a regular file,
// a pipe or a device, read a line at a time through LineInput. A directory
// is refused. A FIFO waits for its writer, as standard input would.
int open_stream_file(const std::string& path, FileRead& read);

// Lines read from a descriptor, each cut to at most `max_line` bytes as it
// is read: the rest of a longer line is read and dropped, never kept, so an
// endless line costs no memory. Line ends are "\n" or "\r\n".
class LineInput {
 public:
  LineInput(int fd, size_t max_line) : fd_(fd), max_line_(max_line) {}
  LineInput(const LineInput&) = delete;
  LineInput& operator=(const LineInput&) = delete;

  // The next line without its end; nullopt at the end of the input (or when
  // reading fails: read_failed() tells which). A last line without a line
  // end is a line.
  std::optional<std::string> next();
  // True when the line last returned was cut.
  bool cut() const { return cut_; }
  bool read_failed() const { return read_failed_; }

 private:
  bool refill();

  int fd_;
  size_t max_line_;
  char buffer_[64 * 1024];
  size_t next_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool cut_ = false;
  bool read_failed_ = false;
};

}  // namespace morlix
