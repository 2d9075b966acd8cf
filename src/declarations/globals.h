// The statements that declare the game's identification, its vocabulary and
// its global names. None produces code or records: they fill the symbol
// table, the dictionary and the game's settings (the adventure name and
// version, and the default phrase flags that every later action starts
// from).
#pragma once

#include <cstdint>

#include "datafile/format.h"
#include "declarations/game_settings.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

class GlobalDeclarations {
 public:
  GlobalDeclarations(Tokenizer& tokenizer, SymbolTable& symbols, Dictionary& dictionary,
                     GameSettings& settings, Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        dictionary_(dictionary),
        settings_(settings),
        diagnostics_(diagnostics) {}

  void compile_adventure();
  void compile_word_list(WordType type);
  void compile_synonym();
  // (define NAME VALUE ...); the driver hands (define (NAME ...) ...) to the
  // routine compiler.
  void compile_define();
  void compile_variables();
  void compile_properties();
  void compile_default();

 private:
  void compile_default_mode(uint16_t bit);
  // Reads identifiers until the first other token, which must be ")".
  template <typename EachName>
  void compile_name_list(EachName&& each);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  Dictionary& dictionary_;
  GameSettings& settings_;
  Diagnostics& diagnostics_;
};

}  // namespace morlix
