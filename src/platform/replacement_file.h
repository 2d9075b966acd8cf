// A file that takes the place of a name only once it is complete: what the
// author's tools write (`morlix build`'s data and symbol files, saved games)
// goes to a new file beside the name, created exclusively (O_CREAT|O_EXCL:
// nothing already there is written through, a link planted at that name
// included), is flushed to the disk, and is renamed over the name by
// commit(). Until then the name keeps what it had: a failed write (a full
// disk, `ulimit -f`) replaces nothing, and an uncommitted file is removed
// when the object goes.
//
// A name that is a symbolic link is replaced where the link leads, so the
// link stays. A name that is a device or a FIFO (/dev/null, /dev/full) cannot
// be replaced: it is written directly, and commit() only closes it.
#pragma once

#include <cstddef>
#include <string>

namespace morlix {

class ReplacementFile {
 public:
  explicit ReplacementFile(std::string name) : name_(std::move(name)) {}
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Each returns false with the system's reason in `problem` ("No space left
  // on device"); nothing is then replaced.
  bool open(std::string& problem);
  bool append(const void* data, size_t size, std::string& problem);
  // Flushes the new file to the disk and closes it: it is complete.
  bool finish(std::string& problem);
  // Puts the finished file in the name's place (finishing it first).
  bool commit(std::string& problem);

  // Where the file goes, links followed: the name that is replaced.
  const std::string& target() const { return target_; }

 private:
  bool abandon(std::string& problem, int error);

  std::string name_;
  std::string target_;
  std::string temporary_;  // empty when written directly
  int fd_ = -1;
};

}  // namespace morlix
