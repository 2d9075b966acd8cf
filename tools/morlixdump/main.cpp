// morlixdump FILE.dat: see dump.h and --help.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "dump.h"
#include "platform/standard_output.h"

namespace {

// Standard output through a buffer of its own, so that a write that fails is
// known, with its reason. After a failure the rest is dropped.
class StandardOutput final : public std::streambuf {
 public:
  StandardOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }

 protected:
  int sync() override { return flush() ? 0 : -1; }
  // Called when the buffer is full. It empties the buffer and then stores the byte that did not
  // fit; eof as the argument only flushes. Returning eof after a failure makes the stream go bad,
  // which drops later output.
  int_type overflow(int_type c) override {
    if (!flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  // write() may take only part of the buffer, so the loop goes on from where it stopped and
  // repeats an interrupted call.
  bool flush() {
    for (const char* p = pbase(); p < pptr();) {
      const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The first error is kept, and a write of zero bytes counts as EIO.
        if (error_ == 0) error_ = n < 0 ? errno : EIO;
        break;
      }
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_ == 0;
  }

  char buffer_[1 << 16];
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int closed = morlix::claim_standard_output();
  StandardOutput buffer;
  std::ostream out(&buffer);
  int status = morlix::dump::run(args, out, std::cerr);
  out.flush();
  int lost = closed != 0 ? closed : buffer.error();
  // Some write errors are reported only by close(), so its result counts too, unless an earlier
  // error is known.
  if (::close(STDOUT_FILENO) != 0 && lost == 0) lost = errno;
  if (lost != 0) {
    std::cerr << "morlixdump: error writing to standard output: " << std::strerror(lost) << "\n";
    // A failure reported by run() keeps its own status.
    if (status == 0) status = 1;
  }
  return status;
}
