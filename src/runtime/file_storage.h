// Saved games as files, named as the player typed them, relative to the
// directory the interpreter runs in.
#pragma once

#include "runtime/session.h"

namespace morlix::runtime {

class FileStorage : public Storage {
 public:
  // A save file is written beside its final name and renamed over it, so a
  // failed save never destroys an earlier one.
  bool write(const std::string& name, std::span<const uint8_t> bytes, std::string& error) override;
  // Reads at most kMaxSaveFile bytes: no file can make the interpreter grow.
  std::optional<std::vector<uint8_t>> read(const std::string& name, std::string& error) override;
  static constexpr size_t kMaxSaveFile = 1 << 20;
};

}  // namespace morlix::runtime
