// Routines: functions, methods, the five handlers and action code all compile
// their expressions with compile_body. Functions and methods are numbered as
// actions, get an action record, and may declare arguments and &aux
// temporaries, which their code addresses by index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codegen/code_buffer.h"
#include "codegen/expression_compiler.h"
#include "codegen/name_lists.h"
#include "datafile/data_space.h"
#include "declarations/object_buffer.h"
#include "source/diagnostics.h"
#include "source/tokenizer.h"
#include "symbols/symbol_table.h"

namespace morlix {

enum class Handler { kInit, kUpdate, kBefore, kAfter, kError };
inline constexpr size_t kHandlerCount = 5;

class RoutineCompiler {
 public:
  RoutineCompiler(Tokenizer& tokenizer, SymbolTable& symbols, DataSpace& data, CodeBuffer& code,
                  NameLists& names, ExpressionCompiler& expressions, Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        data_(data),
        code_(code),
        names_(names),
        expressions_(expressions),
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
  // (init EXPR...) and the other four handlers.
  void compile_handler(Handler handler, std::string_view keyword);

  uint16_t handler_code(Handler handler) const { return handlers_[static_cast<size_t>(handler)]; }

 private:
  uint16_t new_routine_record(int16_t number, bool file_it);
  void compile_routine(uint16_t record);

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  DataSpace& data_;
  CodeBuffer& code_;
  NameLists& names_;
  ExpressionCompiler& expressions_;
  Diagnostics& diagnostics_;
  std::array<uint16_t, kHandlerCount> handlers_{};
};

}  // namespace morlix
