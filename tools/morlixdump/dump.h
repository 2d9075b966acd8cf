// morlixdump: shows what a data file holds, as text for people or as JSON
// for scripts, and checks its structure. The reading itself is the shared
// reader of src/datafile/reader.h; this is the presentation and the command
// line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/checker.h"
#include "datafile/reader.h"

namespace morlix::dump {

// The sections of a dump, in the order they are printed.
enum class Section : uint8_t {
  kHeader,
  kVocabulary,
  kObjects,
  kActions,
  kVariables,
  kHandlers,
  kStrings,
  kCode,
};
inline constexpr std::string_view kSectionNames[] = {
    "header", "vocabulary", "objects", "actions", "variables", "handlers", "strings", "code"};
inline constexpr size_t kSectionCount = std::size(kSectionNames);

std::optional<Section> section_by_name(std::string_view name);

// Which sections to show; all of them when none is named.
class SectionSet {
 public:
  SectionSet() = default;
  static SectionSet all();
  void add(Section s) { bits_ |= 1u << static_cast<unsigned>(s); }
  bool has(Section s) const { return (bits_ >> static_cast<unsigned>(s)) & 1u; }
  bool empty() const { return bits_ == 0; }

 private:
  unsigned bits_ = 0;
};

// What the symbol file of the build (docs/symbols.md) tells about the
// numbers of a data file: shown beside them in the text dump.
struct Names {
  std::map<uint16_t, std::string> objects;        // by object number
  std::map<uint16_t, std::string> actions;        // by action number, functions and methods too
  std::map<uint16_t, std::string> variables;      // by variable number
  std::map<uint16_t, std::string> properties;     // by property number
  std::map<uint16_t, std::string> routines;       // by the code offset a routine starts at
  std::map<uint32_t, std::string> string_places;  // by text unit: "game.mlx:12:5"
  std::map<uint16_t, uint32_t> string_loads;      // code offset -> the string unit loaded there
  std::map<uint16_t, std::string> lines;          // code offset -> "game.mlx:12"
};

// The names of the symbol file beside `data_file` (game.dat -> game.sym),
// when there is one written with these very bytes; null otherwise.
std::optional<Names> names_for(const std::string& data_file, std::span<const uint8_t> bytes);

// The text dump of a file that read without errors, streamed to `out` as it
// is made, or as one string; with `names`, the source's names beside the
// numbers, the strings' places and texts, and the source lines of the code.
void render_text(const DataFile& file, SectionSet sections, std::ostream& out, const Names* names);
void render_text(const DataFile& file, SectionSet sections, std::ostream& out);
std::string render_text(const DataFile& file, SectionSet sections);
// The same model as JSON (its shape is described in the --help text).
void render_json(const DataFile& file, SectionSet sections, std::ostream& out);
std::string render_json(const DataFile& file, SectionSet sections);
// The most either rendering writes for a file of `file_size` bytes: 256
// bytes per byte of the file beyond a fixed 64 KB. (A record shown in JSON
// takes some 250 bytes, and a hostile file can name one record from every
// 2-byte table entry; whatever it shares beyond that is shown once and
// referred to.) The tests and the dump fuzzer hold the renderings to it.
// The --check verdict keeps to the same bound (datafile/checker.h).
inline size_t rendering_bound(size_t file_size) {
  return check_output_bound(file_size);
}

// The --check verdict as JSON.
std::string render_check_json(const std::vector<std::string>& violations);

// A string shown with C-style escapes: \n, \t, \", \\ and \xNN.
std::string escape_text(std::string_view text);

std::string help_text();

// The whole command line (arguments after the program name). Output and
// diagnostics go to the two streams; the result is the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morlix::dump
