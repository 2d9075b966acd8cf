// The symbol file beside a data file (GAME.sym, described in
// docs/symbols.md): JSON naming what the data file holds only by number.
// `morlix build` writes it; morlixdump and the interpreter read it to show
// names, string positions, and the routine and source line of a code
// offset. Reading never trusts the file: what is missing or malformed is
// left out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/frontend.h"

namespace morlix::frontend {

inline constexpr std::string_view kSymbolFormat = "morlix-symbols";
// The version written; readers also take version 1, which differs only in
// its data file hash.
inline constexpr int kSymbolVersion = 2;

// The symbol file's name for a data file: "game.dat" -> "game.sym".
std::string symbol_file_name(const std::string& data_file);

// What ties a symbol file to its data file: the data file's size and its
// hash. Version 2's is FNV-1a over 32-bit words in eight interleaved lanes,
// then over the lanes (docs/symbols.md): eight chains of multiplications
// side by side, where version 1's FNV-1a over every byte was one chain four
// times as long (0.4 ms of a large game's build).
uint32_t data_file_hash(std::span<const uint8_t> bytes, int version = kSymbolVersion);

struct SymbolFile {
  struct Position {
    std::string file;
    int line = 0;
    int column = 0;
  };
  struct Name {
    std::string kind;  // as in Definition: "object", "class", "function", ...
    std::string name;
    int number = 0;
    Position where;
    int property = 0;  // a method's property number
  };
  struct Routine {
    uint16_t start = 0;  // [start, end) in the code space
    uint16_t end = 0;
    std::string kind;  // "action", "function", "method" or "handler"
    std::string name;  // a method's is "object.method"
    Position where;
    int number = 0;  // its action number, or a handler's index
  };
  struct Line {
    uint16_t code_offset = 0;
    Position where;
  };

  int version = kSymbolVersion;
  size_t data_size = 0;
  uint32_t data_hash = 0;
  // True when the symbol file was written with these data file bytes: a
  // data file rebuilt since (by morlixc, say) has no symbol file.
  bool describes(std::span<const uint8_t> data_file) const {
    return data_file.size() == data_size && data_file_hash(data_file, version) == data_hash;
  }

  std::vector<Name> names;
  std::vector<Routine> routines;              // by start
  std::map<uint16_t, Position> strings;       // by text offset
  std::map<uint16_t, uint16_t> string_loads;  // code offset -> the string loaded there
  std::vector<Line> lines;                    // by code offset

  // The name of an object, action (functions and methods included),
  // variable or property by its number, or empty.
  std::string object_name(int number) const { return find("object", number); }
  std::string action_name(int number) const;
  std::string variable_name(int number) const { return find("variable", number); }
  std::string property_name(int number) const { return find("property", number); }
  // The routine holding a code offset, and the source position of the
  // expression compiled last at or before it within that routine.
  const Routine* routine_at(uint16_t code_offset) const;
  const Line* line_at(uint16_t code_offset) const;

 private:
  std::string find(std::string_view kind, int number) const;
};

// What a reader keeps: everything, or only the routines and the line table
// (the places of run-time errors), the rest skipped as it is parsed.
enum class SymbolParts : uint8_t { kAll, kPlaces };

// Null when the text is not a symbol file of this version.
std::optional<SymbolFile> read_symbol_file(std::string_view text,
                                           SymbolParts parts = SymbolParts::kAll);

}  // namespace morlix::frontend
