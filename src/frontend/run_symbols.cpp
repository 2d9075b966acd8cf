#include "frontend/run_symbols.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "datafile/file_bytes.h"

namespace morlix::frontend {

std::string SymbolPlaces::describe(uint16_t, uint16_t offset) const {
  const SymbolFile::Routine* r = file_.routine_at(offset);
  if (!r) return std::string();
  const SymbolFile::Line* l = file_.line_at(offset);
  const SymbolFile::Position& where = l ? l->where : r->where;
  std::string place = r->kind + " " + r->name;
  if (!where.file.empty()) place += " at " + where.file + ":" + std::to_string(where.line);
  return place + ", code offset " + std::to_string(offset);
}

std::unique_ptr<SymbolPlaces> load_symbol_places(const std::string& data_file, std::string& why) {
  namespace fs = std::filesystem;
  const std::string name = symbol_file_name(data_file);
  std::error_code error;
  if (!fs::exists(name, error)) return nullptr;
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::optional<SymbolFile> file = read_symbol_file(text.str());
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

}  // namespace morlix::frontend
