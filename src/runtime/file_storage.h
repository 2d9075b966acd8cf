// Saved games as files, named as the player typed them, relative to the
// directory the interpreter runs in.
#pragma once

#include "runtime/session.h"

namespace morlix::runtime {

class FileStorage : public Storage {
 public:
  // A save replaces only a saved game: a name that is any other file (the
  // game's source, its data file, a directory) is refused, so that no answer
  // at the prompt can destroy one. The save is written to a new file beside
  // its final name, created exclusively (a link planted at that name is not
  // followed), and renamed over the name once complete: a failed save never
  // destroys an earlier one.
  bool write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) override;
  // Reads a regular file of at most kMaxSaveFile bytes: no file can make
  // the interpreter grow or wait (a FIFO is refused).
  std::optional<std::vector<uint8_t>> read(const std::string& name, std::string& error) override;
  static constexpr size_t kMaxSaveFile = 1 << 20;
};

}  // namespace morlix::runtime
