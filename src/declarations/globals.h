// The statements that declare the game's identification, its vocabulary and
// its global names. None produces code or records: they fill the symbol
// table, the dictionary, the adventure name and version, and the default
// phrase flags that every later action starts from.
#pragma once

#include <array>
#include <cstdint>

#include "datafile/format.h"
#include "declarations/routines.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

class GlobalDeclarations {
 public:
  GlobalDeclarations(Tokenizer& tokenizer, SymbolTable& symbols, Dictionary& dictionary,
                     RoutineCompiler& routines, Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        dictionary_(dictionary),
        routines_(routines),
        diagnostics_(diagnostics) {}

  void compile_adventure();
  void compile_word_list(WordType type);
  void compile_synonym();
  void compile_define();
  void compile_variables();
  void compile_properties();
  void compile_default();

  // 18 bytes, zero-filled; empty (first byte 0) until an adventure statement.
  const std::array<uint8_t, kAdventureNameLength + 1>& adventure_name() const {
    return adventure_name_;
  }
  int16_t adventure_version() const { return adventure_version_; }
  uint16_t default_required() const { return default_required_; }
  uint16_t default_optional() const { return default_optional_; }

 private:
  void compile_default_clause(uint16_t bit);
  // Reads identifiers until the first other token, which must be ")".
  template <typename EachName>
  void compile_name_list(EachName&& each);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  Dictionary& dictionary_;
  RoutineCompiler& routines_;
  Diagnostics& diagnostics_;
  std::array<uint8_t, kAdventureNameLength + 1> adventure_name_{};
  int16_t adventure_version_ = 0;
  uint16_t default_required_ = 0;
  uint16_t default_optional_ = 0;
};

}  // namespace morlix
