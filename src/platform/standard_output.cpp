#include "platform/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace morlix {

int claim_standard_output() {
  if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF) return 0;
  // The lowest free descriptor is 1 when standard input is open; otherwise 0
  // is taken first and the next open gets 1.
  int fd;
  do {
    fd = ::open("/dev/null", O_WRONLY);
  } while (fd >= 0 && fd < STDOUT_FILENO);
  return EBADF;
}

int close_standard_output() {
  int error = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) error = errno != 0 ? errno : EIO;
  if (std::fclose(stdout) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  return error;
}

}  // namespace morlix
