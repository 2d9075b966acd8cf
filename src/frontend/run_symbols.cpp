#include "frontend/run_symbols.h"

#include <sys/stat.h>

#include <vector>

#include "datafile/file_bytes.h"
#include "platform/file_reader.h"
#include "platform/utf8.h"

namespace morlix::frontend {

namespace {

// A well-formed sequence that is not a C1 control (U+0080..U+009F): those
// are escaped like the C0 ones.
size_t printable_utf8_length(std::string_view s, size_t i) {
  const size_t n = utf8_sequence_length(s, i);
  if (n == 2 && static_cast<unsigned char>(s[i]) == 0xC2 &&
      static_cast<unsigned char>(s[i + 1]) < 0xA0)
    return 0;
  return n;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += char(b);
      ++i;
    } else if (size_t n = b >= 0x80 ? printable_utf8_length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    }
  }
  return out;
}

std::string SymbolPlaces::describe(uint16_t, uint16_t offset) const {
  const SymbolFile::Routine* r = file_.routine_at(offset);
  if (!r) return std::string();
  const SymbolFile::Line* l = file_.line_at(offset);
  const SymbolFile::Position& where = l ? l->where : r->where;
  std::string place = escape_controls(r->kind) + " " + escape_controls(r->name);
  if (!where.file.empty())
    place += " at " + escape_controls(where.file) + ":" + std::to_string(where.line);
  return place + ", code offset " + std::to_string(offset);
}

std::unique_ptr<SymbolPlaces> load_symbol_places(const std::string& data_file, std::string& why) {
  const std::string name = symbol_file_name(data_file);
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return nullptr;
  std::string text;
  if (FileRead read = read_regular_file(name, kMaxRunSymbolFile, text); !read.ok()) {
    why = read.problem + ": not used";
    return nullptr;
  }
  std::optional<SymbolFile> file = read_symbol_file(text, SymbolParts::kPlaces);
  if (!file) {
    why = name + " is not a symbol file: not used";
    return nullptr;
  }
  // The file's times say nothing: a data file rebuilt within the same second
  // or copied over keeps an old symbol file young, and morlixc writing the
  // same bytes again makes a good one look old. It must name these bytes.
  std::vector<uint8_t> bytes;
  std::string unread;
  if (!read_data_file_bytes(data_file, bytes, unread) || !file->describes(bytes)) {
    why = name + " was written for another build of " + data_file + ": not used";
    return nullptr;
  }
  return std::make_unique<SymbolPlaces>(std::move(*file));
}

std::string LazySymbolPlaces::describe(uint16_t routine, uint16_t offset) const {
  if (!loaded_) {
    loaded_ = true;
    std::string why;
    places_ = load_symbol_places(data_file_, why);
    if (!why.empty() && tell_) tell_(why);
  }
  return places_ ? places_->describe(routine, offset) : std::string();
}

}  // namespace morlix::frontend
