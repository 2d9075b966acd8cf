/*
 * Translates expressions into code in one pass, emitting bytes as the tokens are read, with no
 * tree in between. compile_expression takes one token and dispatches on it; an opening parenthesis
 * leads to a built-in, a special form or a call, whose operands come back through
 * compile_expression. PUSH separates the code of successive operands, so the order in which things
 * are parsed is also the order in which they run. Each form consumes its own closing parenthesis.
 */
#include "codegen/expression_compiler.h"

#include "codegen/form_words.h"
#include "codegen/instructions.h"
#include "source/language.h"

namespace morlix {

namespace {

// Counts one level of nesting for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Consumes the closing parenthesis, but pushes any other token back for the next expression. End
// of input also counts as the end, or the loops that call this would never finish on an unclosed
// form.
bool ExpressionCompiler::at_list_end() {
  TokenKind kind = tokenizer_.next_token();
  if (kind == TOKEN_CLOSE) return true;
  if (kind == TOKEN_EOF) {
    tokenizer_.check_token(kind, TOKEN_CLOSE);
    return true;
  }
  tokenizer_.push_back_token(kind);
  return false;
}

void ExpressionCompiler::compile_expressions_until_close() {
  while (!at_list_end())
    compile_expression();
}

void ExpressionCompiler::compile_expression() {
  DepthGuard guard(depth_);
  // The guard has already counted this level, so exactly kMaxExpressionDepth nested levels pass
  // and the next one is fatal. This bounds the recursion.
  if (depth_ > kMaxExpressionDepth) diagnostics_.fatal_error(MessageKind::kExpressionTooDeep);
  const TokenKind kind = tokenizer_.next_token();
  if (CompileObserver* observer = diagnostics_.observer())
    observer->expression_started(static_cast<uint16_t>(code_.code_size()));
  switch (kind) {
    case TOKEN_OPEN:
      compile_form();
      break;
    case TOKEN_NUMBER:
    case TOKEN_STRING:
      emit_load_literal(code_, tokenizer_.token_value());
      break;
    case TOKEN_IDENTIFIER:
      compile_identifier();
      break;
    default:  // ")" or end of input: consumed, nothing emitted
      diagnostics_.report_error(MessageKind::kExpectingExpression);
      break;
  }
}

// Built-ins come before special forms, and both before any symbol of the
// same name.
void ExpressionCompiler::compile_form() {
  TokenKind kind = tokenizer_.next_token();
  if (kind == TOKEN_IDENTIFIER) {
    if (const FormWord* word = find_form_word(tokenizer_.token_text())) {
      if (word->builtin) {
        compile_builtin_call(*word->builtin);
      } else {
        compile_special_form(word->special);
      }
      return;
    }
  }
  tokenizer_.push_back_token(kind);
  compile_call();
}

// (BUILTIN operand...): exactly n operands, then the closing parenthesis.
void ExpressionCompiler::compile_builtin_call(const BuiltIn& builtin) {
  for (int i = 0; i < builtin.operand_count; ++i) {
    compile_expression();
    // The last operand is not pushed: two operands give first, PUSH, second, instruction.
    if (i + 1 < builtin.operand_count) code_.emit_byte(PUSH);
  }
  code_.emit_byte(builtin.instruction);
  tokenizer_.expect_token(TOKEN_CLOSE);
}

// PUSH comes before each operand, because the caller has already compiled a value that must be
// saved first. (f 1 2) becomes f, PUSH, 1, PUSH, 2, CALL, 2; the count leaves out f.
int ExpressionCompiler::compile_pushed_operands() {
  int count = 0;
  while (!at_list_end()) {
    code_.emit_byte(PUSH);
    compile_expression();
    ++count;
  }
  return count;
}

// (FUNCTION argument...): the function may be any expression.
void ExpressionCompiler::compile_call() {
  compile_expression();
  const int count = compile_pushed_operands();
  code_.emit_byte(CALL);
  emit_count_byte(code_, diagnostics_, count, kTooManyArguments);
}

// Arguments hide temporaries of the same name. False means nothing was emitted, so the caller can
// try other meanings.
bool ExpressionCompiler::emit_local(std::string_view name, Opcode argument, Opcode temporary) {
  if (int i = names_.find_argument(name); i >= 0) {
    code_.emit_byte(argument);
    emit_count_byte(code_, diagnostics_, i, kTooManyArguments);
    return true;
  }
  if (int i = names_.find_temporary(name); i >= 0) {
    code_.emit_byte(temporary);
    emit_count_byte(code_, diagnostics_, i, kTooManyTemporaries);
    return true;
  }
  return false;
}

// t, nil, an argument, a temporary, a symbol, or else a new object.
void ExpressionCompiler::compile_identifier() {
  const std::string_view name = tokenizer_.token_text();
  if (name == language::kTrue) {
    code_.emit_byte(LOAD_T);
    return;
  }
  if (name == language::kNil) {
    code_.emit_byte(LOAD_NIL);
    return;
  }
  if (emit_local(name, LOAD_ARGUMENT, LOAD_TEMPORARY)) return;
  CompileObserver* observer = diagnostics_.observer();
  if (const Symbol* symbol = symbols_.find_symbol(name)) {
    if (observer)
      observer->used(UseContext::kExpression, name, name_kind_of(symbol->kind), symbol->value,
                     false);
    // A variable is read when the code runs; any other symbol's value is fixed now and emitted as
    // a literal.
    if (symbol->kind == SYM_VARIABLE) {
      emit_load_variable(code_, static_cast<uint16_t>(symbol->value));
    } else {
      emit_load_literal(code_, symbol->value);
    }
    return;
  }
  // Comparing the object count before and after tells the observer whether this use created the
  // object.
  const int before = symbols_.object_count();
  const int16_t number = symbols_.find_or_add_object(name).value;
  if (observer)
    observer->used(UseContext::kExpression, name, NameKind::kObject, number,
                   symbols_.object_count() != before);
  emit_load_literal(code_, number);
}

}  // namespace morlix
