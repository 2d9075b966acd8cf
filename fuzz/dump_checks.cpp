// The dump target's input: any bytes, read as a data file the way morlixdump
// reads one. Nothing in the bytes may make the reader, its structural check,
// the disassembler or the renderings crash, read out of bounds or run long.
#include <algorithm>
#include <ostream>
#include <set>
#include <span>
#include <streambuf>

#include "checks.h"
#include "datafile/checker.h"
#include "datafile/reader.h"
#include "dump.h"

namespace morlix::fuzz {

namespace {

// Counts what a rendering writes, keeping none of it: a rendering out of
// proportion to its file is a finding, not an exhausted memory.
class Counter final : public std::streambuf {
 public:
  size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
    return traits_type::not_eof(c);
  }
};

}  // namespace

std::string check_dump_input(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  ReadResult result = read_data_file(bytes);
  std::vector<std::string> violations = check_data_file(bytes);
  size_t verdict = 0;
  for (const std::string& v : violations)
    verdict += v.size() + 1;
  if (verdict > check_output_bound(size))
    return "a --check verdict out of proportion to the file: " + std::to_string(verdict) +
           " bytes from " + std::to_string(size) + " bytes";
  if (!result.ok()) {
    // The check begins with what the reader could not read; repeats of one
    // shape past the first few are summed up in a "… and N more" line.
    if (violations.empty() || violations.front() != result.errors.front())
      return "the check does not begin with the first read error";
    std::set<std::string> shown(violations.begin(), violations.end());
    const bool summed = std::any_of(violations.begin(), violations.end(),
                                    [](const std::string& v) { return v.starts_with("… and "); });
    for (const std::string& e : result.errors)
      if (!shown.count(e) && !summed) return "the check drops a read error: " + e;
    return "";
  }
  // morlixdump renders only a file that reads without errors.
  Disassembly code = disassemble(result.file);
  Counter text, json;
  std::ostream text_out(&text), json_out(&json);
  dump::render_text(result.file, dump::SectionSet::all(), text_out);
  dump::render_json(result.file, dump::SectionSet::all(), json_out);
  if (text.count == 0 || json.count == 0) return "an empty rendering";
  const size_t bound = dump::rendering_bound(size);
  if (text.count > bound || json.count > bound)
    return "a rendering out of proportion to the file: " + std::to_string(text.count) +
           " bytes of text and " + std::to_string(json.count) + " of JSON from " +
           std::to_string(size) + " bytes";
  return "";
}

}  // namespace morlix::fuzz
