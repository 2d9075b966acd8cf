/*
 * Opens, reads, writes and identifies files for two back ends, the disk and maps held in memory.
 * The disk file objects own their descriptor and close it when destroyed. Input passes through a
 * window between two pointers that get() drains and refill() renews, and the default read_file
 * copies that window out whole. Identity comes from the status of an open descriptor or of a name,
 * through one shared test for regular files.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morlix {
namespace {

// Device and inode are kept together because an inode number is unique only within one file
// system.
std::optional<FileId> regular_file(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A source file read through a 64 KB buffer. A read error ends the file and
// marks it failed.
class DiskInputFile final : public InputFile {
 public:
  explicit DiskInputFile(int fd) : fd_(fd) {}
  ~DiskInputFile() override { ::close(fd_); }

  std::optional<FileId> identity() const override { return identify_descriptor(fd_); }

 protected:
  // The window moves only when bytes arrive. At the end or on an error next_ and end_ stay equal,
  // so get() returns -1, and a further get() asks the system again.
  bool refill() override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) read_failed_ = true;
      if (n <= 0) return false;
      next_ = buffer_;
      end_ = buffer_ + n;
      return true;
    }
  }

 private:
  int fd_;
  uint8_t buffer_[64 * 1024];
};

class DiskOutputFile final : public OutputFile {
 public:
  explicit DiskOutputFile(int fd) : fd_(fd) {}
  ~DiskOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  size_t write(const uint8_t* data, size_t size) override {
    ssize_t n;
    do {
      n = ::write(fd_, data, size);
    } while (n < 0 && errno == EINTR);
    // A short write returns its smaller count and is not continued here; an error counts as 0
    // bytes stored.
    return n < 0 ? 0 : static_cast<size_t>(n);
  }
  int64_t seek(uint32_t position) override {
    off_t reached = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    return reached < 0 ? -1 : static_cast<int64_t>(reached);
  }
  int close() override {
    // Clearing fd_ first keeps the destructor from closing the number again, when another open may
    // have been given it, and makes identity() return nothing from then on.
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : -1;
  }
  std::optional<FileId> identity() const override { return identify_descriptor(fd_); }

 private:
  int fd_;
};

}  // namespace

std::optional<FileId> identify_descriptor(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return regular_file(st);
}

std::optional<FileId> DiskFileSystem::identify(const std::string& name) {
  return identify_path(name);
}

std::optional<FileId> identify_path(const std::string& name) {
  struct stat st;
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &st) != 0) return std::nullopt;
  return regular_file(st);
}

std::unique_ptr<InputFile> DiskFileSystem::open_input(const std::string& name) {
  // A zero byte can be part of an include directive's name, but no file's:
  // the system would see only the name up to it.
  if (name.find('\0') != std::string::npos) return nullptr;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {  // a directory holds no source
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<DiskInputFile>(fd);
}

std::unique_ptr<OutputFile> DiskFileSystem::create_output(const std::string& name) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::make_unique<DiskOutputFile>(fd);
}

FileRead FileSystem::read_file(const std::string& name, uint64_t limit, std::string& contents) {
  FileRead read;
  contents.clear();
  std::unique_ptr<InputFile> file = open_input(name);
  if (!file) {
    read.outcome = ReadOutcome::kCannotOpen;
    read.problem = "cannot open '" + name + "'";
    return read;
  }
  // Whole buffers at a time: a byte at a time costs a fifth of a compile.
  for (;;) {
    const uint8_t* begin = file->buffered_begin();
    const uint8_t* end = file->buffered_end();
    if (begin != end) {
      const size_t n = static_cast<size_t>(end - begin);
      // The size of contents never exceeds limit, so the subtraction cannot wrap. With a limit of
      // 100000 and a first buffer of 65536 bytes, 34464 more may follow; 34465 end the read with
      // contents emptied.
      if (n > limit - contents.size()) {
        read.outcome = ReadOutcome::kTooLong;
        read.problem = "'" + name + "' is longer than " + std::to_string(limit) + " bytes";
        contents.clear();
        return read;
      }
      contents.append(reinterpret_cast<const char*>(begin), n);
      file->advance(end);
      continue;
    }
    const int c = file->get();  // refills the buffer, or ends the file
    if (c == -1) break;
    file->advance(file->buffered_begin() - 1);  // give the byte back
  }
  // After a failed read contents keeps the bytes that came before it, and the identity is still
  // filled in.
  if (file->read_failed()) {
    read.outcome = ReadOutcome::kReadFailed;
    read.problem = "cannot read '" + name + "'";
  }
  read.identity = file->identity();
  return read;
}

FileRead DiskFileSystem::read_file(const std::string& name, uint64_t limit, std::string& contents) {
  return read_regular_file(name, limit, contents);
}

std::unique_ptr<InputFile> MemoryFileSystem::open_input(const std::string& name) {
  auto it = inputs.find(name);
  if (it == inputs.end()) return nullptr;
  return std::make_unique<MemoryInputFile>(it->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::create_output(const std::string& name) {
  // The file writes through a pointer to this entry, which stays valid as the map gains other
  // names but not once the entry is erased.
  std::vector<uint8_t>& contents = outputs[name];
  contents.clear();
  return std::make_unique<MemoryOutputFile>(&contents);
}

}  // namespace morlix
