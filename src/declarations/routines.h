// Routines: functions, methods, the five handlers and action code all compile
// their expressions with compile_body. Functions and methods are numbered as
// actions, get an action record, and may declare arguments and &aux
// temporaries, which their code addresses by index.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "codegen/code_buffer.h"
#include "codegen/expression_compiler.h"
#include "codegen/name_lists.h"
#include "datafile/data_space.h"
#include "declarations/game_settings.h"
#include "declarations/object_buffer.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/symbol_table.h"

namespace morlix {

class RoutineCompiler {
 public:
  RoutineCompiler(Tokenizer& tokenizer, SymbolTable& symbols, DataSpace& data, CodeBuffer& code,
                  NameLists& names, ExpressionCompiler& expressions, GameSettings& settings,
                  Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        data_(data),
        code_(code),
        names_(names),
        expressions_(expressions),
        settings_(settings),
        diagnostics_(diagnostics) {}

  // EXPR... ) as PUSH, the expressions, RETURN; the offset of the PUSH.
  uint16_t compile_body(std::optional<std::string_view> label);
  // An action's (code EXPR...) clause after "(code": compile_body, the
  // routine's extent told to the observer.
  uint16_t compile_action_code();
  // (define (NAME ARG... [&aux TEMP...]) EXPR...), after "(define (".
  void compile_function();
  // (method (NAME ARG... [&aux TEMP...]) EXPR...), a clause of `object`.
  void compile_method(ObjectBuffer& object);
  // (init EXPR...) and the other four handlers: the body's offset goes to
  // the handler's slot of the game's settings.
  void compile_handler(Handler handler, std::string_view keyword);

 private:
  uint16_t new_routine_record(int16_t number, bool file_it);
  void compile_routine(uint16_t record);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  DataSpace& data_;
  CodeBuffer& code_;
  NameLists& names_;
  ExpressionCompiler& expressions_;
  GameSettings& settings_;
  Diagnostics& diagnostics_;
};

}  // namespace morlix
