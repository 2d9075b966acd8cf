// The ten special forms: control structures, assignment, return and message
// sending. Each is entered with its opening parenthesis and name read and
// consumes its own closing parenthesis. Labels are jump chains patched with
// the code size when compilation reaches them; no instruction is emitted at
// a label, so a tested value is still the current value there.
#include <string>

#include "codegen/expression_compiler.h"
#include "codegen/instructions.h"
#include "source/language.h"

namespace morlix {

void ExpressionCompiler::compile_special_form(language::SpecialForm form) {
  using language::SpecialForm;
  switch (form) {
    case SpecialForm::kCond:
      compile_cond();
      break;
    case SpecialForm::kAnd:
      compile_and_or(JUMP_IF_FALSE, LOAD_NIL);
      break;
    case SpecialForm::kOr:
      compile_and_or(JUMP_IF_TRUE, LOAD_T);
      break;
    case SpecialForm::kIf:
      compile_if();
      break;
    case SpecialForm::kWhile:
      compile_while();
      break;
    case SpecialForm::kProgn:
      compile_progn();
      break;
    case SpecialForm::kSetq:
      compile_setq();
      break;
    case SpecialForm::kReturn:
      compile_return();
      break;
    case SpecialForm::kSend:
      compile_send();
      break;
    case SpecialForm::kSendSuper:
      compile_send_super();
      break;
  }
}

// (cond (TEST EXPR...) ...)
//   test, JUMP_IF_FALSE next, exprs, JUMP end, next: ... end:
// Every clause ends with its JUMP, the last one included. (cond) is LOAD_NIL.
void ExpressionCompiler::compile_cond() {
  int end = 0;
  for (;;) {
    TokenKind kind = tokenizer_.next_token();
    if (kind == TOKEN_CLOSE) break;
    if (kind == TOKEN_EOF) {
      tokenizer_.check_token(kind, TOKEN_CLOSE);
      break;
    }
    tokenizer_.check_token(kind, TOKEN_OPEN);
    compile_expression();
    int next = code_.emit_jump(JUMP_IF_FALSE);
    compile_expressions_until_close();
    end = code_.emit_jump(JUMP, end);
    code_.patch_to_here(next);
  }
  if (end != 0) {
    code_.patch_to_here(end);
  } else {
    code_.emit_byte(LOAD_NIL);
  }
}

// (and EXPR...) / (or EXPR...)
//   each operand followed by its conditional jump to end, the last included.
// (and) is LOAD_NIL, (or) is LOAD_T.
void ExpressionCompiler::compile_and_or(Opcode jump, Opcode empty) {
  int chain = 0;
  while (!at_list_end()) {
    compile_expression();
    chain = code_.emit_jump(jump, chain);
  }
  if (chain != 0) {
    code_.patch_to_here(chain);
  } else {
    code_.emit_byte(empty);
  }
}

// (if TEST THEN [ELSE])
//   test, JUMP_IF_FALSE else, then, [JUMP end, else: else-branch, end:]
void ExpressionCompiler::compile_if() {
  compile_expression();
  int else_label = code_.emit_jump(JUMP_IF_FALSE);
  compile_expression();
  TokenKind kind = tokenizer_.next_token();
  if (kind == TOKEN_CLOSE) {
    code_.patch_to_here(else_label);
    return;
  }
  int end = code_.emit_jump(JUMP);
  code_.patch_to_here(else_label);
  tokenizer_.push_back_token(kind);
  compile_expression();
  tokenizer_.expect_token(TOKEN_CLOSE);
  code_.patch_to_here(end);
}

// (while TEST EXPR...)
//   top: test, JUMP_IF_FALSE end, exprs, JUMP top, end:
void ExpressionCompiler::compile_while() {
  int top = code_.code_size();
  compile_expression();
  int end = code_.emit_jump(JUMP_IF_FALSE);
  compile_expressions_until_close();
  code_.emit_jump(JUMP, top);
  code_.patch_to_here(end);
}

// (progn EXPR...): the expressions one after another; (progn) is LOAD_NIL.
void ExpressionCompiler::compile_progn() {
  bool any = false;
  while (!at_list_end()) {
    compile_expression();
    any = true;
  }
  if (!any) code_.emit_byte(LOAD_NIL);
}

// (setq NAME VALUE): the value is compiled before the target is resolved, and
// a target that is not yet defined becomes a new global variable.
void ExpressionCompiler::compile_setq() {
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  std::string name(tokenizer_.token_text());
  const uint32_t name_token = tokenizer_.token_serial();
  compile_expression();
  if (!emit_local(name, STORE_ARGUMENT, STORE_TEMPORARY)) {
    CompileObserver* observer = diagnostics_.observer();
    if (observer) observer->name_token(name_token);
    const int before = symbols_.variable_count();
    Numbered variable = symbols_.find_or_add_variable(name);
    if (observer) {
      const Symbol* s = symbols_.find_symbol(name);
      observer->used(UseContext::kStore, name, name_kind_of(s ? s->kind : SYM_VARIABLE),
                     variable.value, symbols_.variable_count() != before);
    }
    // After "Not a variable" a number below 1 names no variable at all.
    if (variable.own || variable.value >= 1)
      emit_store_variable(code_, static_cast<uint16_t>(variable.value));
  }
  tokenizer_.expect_token(TOKEN_CLOSE);
}

// (return [VALUE]): the value, or LOAD_NIL, then RETURN.
void ExpressionCompiler::compile_return() {
  TokenKind kind = tokenizer_.next_token();
  if (kind == TOKEN_CLOSE) {
    code_.emit_byte(LOAD_NIL);
  } else {
    tokenizer_.push_back_token(kind);
    compile_expression();
    tokenizer_.expect_token(TOKEN_CLOSE);
  }
  code_.emit_byte(RETURN);
}

// (send OBJECT MESSAGE ARG...)
//   LOAD_NIL, PUSH (the class slot), object, then the send tail.
void ExpressionCompiler::compile_send() {
  code_.emit_byte(LOAD_NIL);
  code_.emit_byte(PUSH);
  compile_expression();
  compile_send_tail();
}

// (send-super MESSAGE ARG...)
//   the defining object as the class slot, PUSH, the method's own self.
void ExpressionCompiler::compile_send_super() {
  emit_load_literal(code_, current_object_);
  code_.emit_byte(PUSH);
  int self = names_.find_argument("self");
  if (self < 0) {
    diagnostics_.report_error(MessageKind::kSendSuperOutsideMethod);
    self = 0;
  }
  code_.emit_byte(LOAD_ARGUMENT);
  emit_count_byte(code_, diagnostics_, self, kTooManyArguments);
  compile_send_tail();
}

//   PUSH, message, (PUSH, arg)..., SEND count, the count being 2 plus the
//   number of arguments after the message.
void ExpressionCompiler::compile_send_tail() {
  code_.emit_byte(PUSH);
  compile_expression();
  const int count = 2 + compile_pushed_operands();
  code_.emit_byte(SEND);
  emit_count_byte(code_, diagnostics_, count, kTooManyArguments);
}

}  // namespace morlix
