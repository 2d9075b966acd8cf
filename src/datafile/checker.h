// The structural check of a data file: what morlixdump --check, the fuzz
// targets and the tests ask of every file the compiler writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morlix {

// Every read error, then every further violation of the format's
// invariants, bounded as bound_findings says. Empty when the file is sound.
std::vector<std::string> check_data_file(std::span<const uint8_t> bytes);

struct ReadResult;
// The same check of a file already read: `read` is what read_data_file gave
// for `bytes`. For a reader that goes on to use the model (the interpreter's
// load), which then reads the file once.
std::vector<std::string> check_data_file(std::span<const uint8_t> bytes, const ReadResult& read);

// At most this many findings of one shape (the same text but for numbers and
// quoted spellings) are listed; "… and N more like the one before" follows
// the last of them. A hostile file can repeat one fault a million times (one
// bad list under every object); the first few say all there is to say.
inline constexpr size_t kFindingsOfOneShape = 20;

// The most the findings of a file of `file_size` bytes may take, one a line:
// the same bound as morlixdump's renderings (256 bytes per byte of the file
// beyond a fixed 64 KB).
inline size_t check_output_bound(size_t file_size) {
  return 256 * file_size + 65536;
}

// The findings with repeats of one shape capped, and cut to the output bound.
std::vector<std::string> bound_findings(std::vector<std::string> findings, size_t file_size);

}  // namespace morlix
