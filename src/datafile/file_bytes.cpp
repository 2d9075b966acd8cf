/*
 * Loads a file into a byte vector in 64 KB pieces, and stops with a message once the data passes
 * the format's largest size.
 */
#include "datafile/file_bytes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "datafile/format.h"

namespace morlix {

bool read_data_file_bytes(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& problem) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    problem = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  const std::string too_long = "'" + path + "' is not a data file: longer than " +
                               std::to_string(kMaxFileSize) + " bytes, the most the format allows";
  struct stat st;
  // Only a regular file's size tells its length; other inputs are caught by the count in the loop.
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
    std::fclose(f);
    problem = too_long;
    return false;
  }
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Subtracting from the limit avoids overflow; earlier passes keep bytes.size() within it,
    // provided the caller's vector started empty.
    if (n > kMaxFileSize - bytes.size()) {
      std::fclose(f);
      problem = too_long;
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  const bool failed = std::ferror(f) != 0;
  // fclose may change errno, so it is saved first.
  const int error = errno;
  std::fclose(f);
  if (failed) {
    problem = "cannot read '" + path + "': " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace morlix
