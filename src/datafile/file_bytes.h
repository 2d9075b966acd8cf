// Reading a data file from disk for the programs that load one (morlixdump,
// morlixrun), through the platform's bounded reader: a data file is a
// regular file (a FIFO or a device is refused without waiting on it), and
// none is longer than the format allows, so a longer one is refused before
// it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morlix {

// The whole file in `bytes`; false, with the reason in `problem` ("cannot
// open 'x.dat': ...", "'x.dat' is not a regular file (a FIFO)", "'x.dat' is
// not a data file: longer than ..."), when it cannot be opened or read, is
// not a regular file, or is longer than any data file.
bool read_data_file_bytes(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& problem);

}  // namespace morlix
