#include "declarations/routines.h"

#include <string>

#include "codegen/instructions.h"
#include "source/language.h"

namespace morlix {

uint16_t RoutineCompiler::compile_body(std::optional<std::string_view> label) {
  if (label) diagnostics_.report_progress("compiling ", *label, " code");
  uint16_t start = code_.emit_byte(PUSH);
  expressions_.compile_expressions_until_close();
  code_.emit_byte(RETURN);
  return start;
}

uint16_t RoutineCompiler::compile_action_code() {
  CompileObserver* observer = diagnostics_.observer();
  if (observer) observer->routine_started(static_cast<uint16_t>(code_.code_size()));
  uint16_t start = compile_body(std::nullopt);
  if (observer) observer->routine_ended(static_cast<uint16_t>(code_.code_size()));
  return start;
}

// A routine's record has no verbs, prepositions or flags: the fresh block
// holds zeros there, and compile_routine fills in the code.
uint16_t RoutineCompiler::new_routine_record(int16_t number, bool file_it) {
  uint16_t record = data_.allocate_data(action_record::kSize);
  // A number that is not the routine's own belongs to another symbol or to
  // the last action filed: the record is built but filed nowhere.
  if (file_it) symbols_.set_action_record(number, record);
  return record;
}

// ARG... [&aux TEMP...] ) EXPR... )
//   [RESERVE_TEMPORARIES m,] PUSH, exprs, RETURN
void RoutineCompiler::compile_routine(uint16_t record) {
  bool temporaries_follow = false;
  while (!expressions_.at_list_end()) {
    TokenKind kind = tokenizer_.next_token();
    tokenizer_.check_token(kind, TOKEN_IDENTIFIER);
    if (tokenizer_.match_keyword(language::kTemporaries)) {
      temporaries_follow = true;
      break;
    }
    names_.arguments.add_name(tokenizer_.token_text());
  }
  int count = 0;
  if (temporaries_follow) {
    while (!expressions_.at_list_end()) {
      TokenKind kind = tokenizer_.next_token();
      tokenizer_.check_token(kind, TOKEN_IDENTIFIER);
      names_.temporaries.add_name(tokenizer_.token_text());
      ++count;
    }
  }
  data_.put_data_word(record + action_record::kCode, static_cast<uint16_t>(code_.code_size()));
  CompileObserver* observer = diagnostics_.observer();
  if (observer) observer->routine_started(static_cast<uint16_t>(code_.code_size()));
  if (!names_.temporaries.empty()) {
    code_.emit_byte(RESERVE_TEMPORARIES);
    emit_count_byte(code_, diagnostics_, count, kTooManyTemporaries);
  }
  compile_body(std::nullopt);
  if (observer) observer->routine_ended(static_cast<uint16_t>(code_.code_size()));
}

void RoutineCompiler::compile_function() {
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  std::string name(tokenizer_.token_text());
  diagnostics_.report_progress("function: ", name, "");
  Numbered number = symbols_.find_or_add_action(name);
  if (CompileObserver* observer = diagnostics_.observer())
    observer->defined(NameKind::kFunction, name, number.value, number.own, 0);
  uint16_t record = new_routine_record(number.value, number.own);
  RoutineNamesScope scope(names_);
  compile_routine(record);
}

void RoutineCompiler::compile_method(ObjectBuffer& object) {
  tokenizer_.expect_token(TOKEN_OPEN);
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  std::string name(tokenizer_.token_text());
  diagnostics_.report_progress("method: ", name, "");
  uint16_t property = static_cast<uint16_t>(symbols_.find_or_add_property(name).value);
  // Methods take the next action number, without a symbol.
  bool numbered = symbols_.take_action_number();
  int16_t number = static_cast<int16_t>(symbols_.action_count());
  if (CompileObserver* observer = diagnostics_.observer())
    observer->defined(NameKind::kMethod, name, number, numbered, property);
  if (numbered) object.set_property(diagnostics_, property, CLASS_PROPERTY_BIT, number);
  uint16_t record = new_routine_record(number, numbered);
  RoutineNamesScope scope(names_);
  // self and an argument no source name can spell come first, so that with
  // k declared arguments self has index k + 1.
  names_.arguments.add_name("self");
  names_.arguments.add_name("(dummy)");
  compile_routine(record);
}

void RoutineCompiler::compile_handler(Handler handler, std::string_view keyword) {
  CompileObserver* observer = diagnostics_.observer();
  if (observer) {
    observer->defined(NameKind::kHandler, keyword, 0, true, static_cast<int>(handler));
    observer->routine_started(static_cast<uint16_t>(code_.code_size()));
  }
  settings_.handler(handler) = compile_body(keyword);
  if (observer) observer->routine_ended(static_cast<uint16_t>(code_.code_size()));
}

}  // namespace morlix
