// The expression compiler: recursive descent without a syntax tree, each token
// turned into code the moment it is read. Every expression leaves one current
// value; PUSH saves it for the operator, call or send that follows.
//
//   expression -> NUMBER | STRING | IDENTIFIER
//              |  ( BUILTIN expression... )       operands, PUSH between, opcode
//              |  ( SPECIAL-FORM ... )             see special_forms.cpp
//              |  ( expression expression... )     a call of any expression
#pragma once

#include <cstdint>
#include <string_view>

#include "codegen/code_buffer.h"
#include "codegen/name_lists.h"
#include "codegen/opcodes.h"
#include "source/diagnostics.h"
#include "source/language.h"
#include "source/tokenizer.h"
#include "symbols/symbol_table.h"

namespace morlix {

// Deeper nesting than any program needs, shallow enough that the native stack
// never overflows.
inline constexpr int kMaxExpressionDepth = 1000;

class ExpressionCompiler {
 public:
  ExpressionCompiler(Tokenizer& tokenizer, SymbolTable& symbols, CodeBuffer& code, NameLists& names,
                     Diagnostics& diagnostics)
      : tokenizer_(tokenizer),
        symbols_(symbols),
        code_(code),
        names_(names),
        diagnostics_(diagnostics) {}

  // Reads exactly one expression, its closing parenthesis included.
  void compile_expression();

  // Reads the next token of a list that runs to a closing parenthesis: true at
  // ")" (consumed), and at end of input after "Expecting )", so that an
  // unfinished form ends; otherwise the token is given back.
  bool at_list_end();
  // expression... )
  void compile_expressions_until_close();

  // The object being defined, which send-super sends to; 0 outside objects.
  int16_t current_object() const { return current_object_; }
  void set_current_object(int16_t number) { current_object_ = number; }

 private:
  void compile_form();
  void compile_builtin_call(const BuiltIn& builtin);
  void compile_call();
  // (PUSH, expression)... ): the operands after the first of a call or send;
  // how many there were.
  int compile_pushed_operands();
  void compile_identifier();
  // An argument or temporary of the routine being compiled: the instruction
  // for its kind with the name's index. False, emitting nothing, when the
  // name is neither.
  bool emit_local(std::string_view name, Opcode argument, Opcode temporary);

  // The special forms, in special_forms.cpp.
  void compile_special_form(language::SpecialForm form);
  void compile_cond();
  void compile_and_or(Opcode jump, Opcode empty);
  void compile_if();
  void compile_while();
  void compile_progn();
  void compile_setq();
  void compile_return();
  void compile_send();
  void compile_send_super();
  void compile_send_tail();

  Tokenizer& tokenizer_;
  SymbolTable& symbols_;
  CodeBuffer& code_;
  NameLists& names_;
  Diagnostics& diagnostics_;
  int16_t current_object_ = 0;
  int depth_ = 0;
};

}  // namespace morlix
