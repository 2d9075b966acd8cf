// Actions: what a player's command is matched against. An action record holds
// its verb phrases, its prepositions, which of actor, direct object and
// indirect object a command must or may have, and its code.
#pragma once

#include <cstdint>

#include "datafile/data_space.h"
#include "declarations/game_settings.h"
#include "declarations/routines.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/dictionary.h"
#include "symbols/symbol_table.h"

namespace morlix {

class ActionCompiler {
 public:
  ActionCompiler(Tokenizer& tokenizer, SymbolTable& symbols, Dictionary& dictionary,
                 DataSpace& data, RoutineCompiler& routines, const GameSettings& settings,
                 Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        dictionary_(dictionary),
        data_(data),
        routines_(routines),
        settings_(settings),
        diagnostics_(diagnostics) {}

  // (action NAME CLAUSE...)
  void compile_action();

 private:
  void compile_phrase_flags(uint16_t record, uint16_t bit);
  void compile_verbs(uint16_t record);
  void compile_prepositions(uint16_t record);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  Dictionary& dictionary_;
  DataSpace& data_;
  RoutineCompiler& routines_;
  const GameSettings& settings_;
  Diagnostics& diagnostics_;
};

}  // namespace morlix
