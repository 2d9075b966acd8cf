/*
 * Saves go to a sibling name ending in .tmp and reach the final name only by a rename after a
 * successful close; loads take the whole file into memory under a size cap. Both report failure
 * through the error text, which success leaves untouched.
 */
#include "runtime/file_storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morlix::runtime {

bool FileStorage::write(const std::string& name, std::span<const uint8_t> bytes,
                        std::string& error) {
  std::string temporary = name + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int saved_errno = errno;
  // The close runs even after a short write, and its result counts: buffered bytes may fail to
  // reach the file only here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) saved_errno = saved_errno ? saved_errno : errno;
  if (ok && std::rename(temporary.c_str(), name.c_str()) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    error = std::strerror(saved_errno);
  }
  return ok;
}

std::optional<std::vector<uint8_t>> FileStorage::read(const std::string& name, std::string& error) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  // The extra byte tells a file of exactly the limit, 1048576 bytes, from a longer one, which
  // gives n = 1048577 and is refused.
  std::vector<uint8_t> bytes(kMaxSaveFile + 1);
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) {
    error = "it could not be read";
    return std::nullopt;
  }
  if (n > kMaxSaveFile) {
    error = "it is not a saved game";
    return std::nullopt;
  }
  bytes.resize(n);
  return bytes;
}

}  // namespace morlix::runtime
