// Reading a data file from disk for the programs that load one (morlixdump,
// morlixrun): no data file is longer than the format allows, so a longer
// input is refused before it is read to its end; it may have none, as
// /dev/zero.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morlix {

// The whole file in `bytes`; false, with the reason in `problem` ("cannot
// open 'x.dat': ...", "'x.dat' is not a data file: longer than ..."), when it
// cannot be opened or read, or is longer than any data file.
bool read_data_file_bytes(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& problem);

}  // namespace morlix
