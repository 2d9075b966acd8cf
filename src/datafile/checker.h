// The structural check of a data file: what morlixdump --check, the fuzz
// targets and the tests ask of every file the compiler writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace morlix {

// Every read error, then every further violation of the format's
// invariants. Empty when the file is sound.
std::vector<std::string> check_data_file(std::span<const uint8_t> bytes);

}  // namespace morlix
