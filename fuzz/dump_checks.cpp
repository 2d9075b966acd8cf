// The dump target's input: any bytes, read as a data file the way morlixdump
// reads one. Nothing in the bytes may make the reader, its structural check,
// the disassembler or the renderings crash, read out of bounds or run long.
#include <span>

#include "checks.h"
#include "datafile/reader.h"
#include "dump.h"

namespace morlix::fuzz {

std::string check_dump_input(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  ReadResult result = read_data_file(bytes);
  std::vector<std::string> violations = check_data_file(bytes);
  if (!result.ok()) {
    // The check begins with what the reader could not read.
    if (violations.size() < result.errors.size()) return "the check drops a read error";
    return "";
  }
  // morlixdump renders only a file that reads without errors.
  Disassembly code = disassemble(result.file);
  std::string text = dump::render_text(result.file, dump::SectionSet::all());
  std::string json = dump::render_json(result.file, dump::SectionSet::all());
  if (text.empty() || json.empty()) return "an empty rendering";
  return "";
}

}  // namespace morlix::fuzz
