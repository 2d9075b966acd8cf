#include "declarations/objects.h"

#include <string>

#include "declarations/constant_operand.h"
#include "declarations/word_list.h"
#include "source/language.h"

namespace morlix {

namespace {

// send-super in the object's methods sends to the object being defined.
class CurrentObjectScope {
 public:
  CurrentObjectScope(ExpressionCompiler& expressions, int16_t number) : expressions_(expressions) {
    expressions_.set_current_object(number);
  }
  ~CurrentObjectScope() { expressions_.set_current_object(0); }
  CurrentObjectScope(const CurrentObjectScope&) = delete;
  CurrentObjectScope& operator=(const CurrentObjectScope&) = delete;

 private:
  ExpressionCompiler& expressions_;
};

}  // namespace

// (object NAME CLAUSE...) or (CLASS NAME CLAUSE...)
//   CLAUSE -> (noun WORD...) | (adjective WORD...) | (property P V...)
//          |  (class-property P V...) | (method (NAME ARG...) EXPR...)
int16_t ObjectCompiler::compile_object(std::string_view label, int class_number) {
  diagnostics_.report_progress_of(label, [&]() -> std::string_view {
    tokenizer_.expect_token(TOKEN_IDENTIFIER);
    return tokenizer_.token_text();
  });
  Numbered number = symbols_.find_or_add_object(tokenizer_.token_text());
  if (CompileObserver* observer = diagnostics_.observer())
    observer->defined(NameKind::kObject, tokenizer_.token_text(), number.value, number.own,
                      class_number);
  CurrentObjectScope scope(expressions_, number.value);

  ObjectBuffer object;
  object.class_number = static_cast<uint16_t>(class_number);
  if (class_number != 0) inherit(object, class_number);

  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_OPEN) {
    tokenizer_.expect_token(TOKEN_IDENTIFIER);
    using language::ObjectClause;
    const auto clause =
        language::find_word<ObjectClause>(tokenizer_.token_text(), language::kObjectClauses);
    if (!clause) {
      diagnostics_.report_error(MessageKind::kUnknownObjectClause);
      continue;
    }
    switch (*clause) {
      case ObjectClause::kNoun:
        object.nouns = compile_word_clause(object.nouns, WT_NOUN);
        break;
      case ObjectClause::kAdjective:
        object.adjectives = compile_word_clause(object.adjectives, WT_ADJECTIVE);
        break;
      case ObjectClause::kProperty:
        compile_property_clause(object, 0);
        break;
      case ObjectClause::kClassProperty:
        compile_property_clause(object, CLASS_PROPERTY_BIT);
        break;
      case ObjectClause::kMethod:
        routines_.compile_method(object);
        break;
    }
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
  if (CompileObserver* observer = diagnostics_.observer()) observer->definition_ended();

  // The record comes after everything its clauses allocated.
  uint16_t record = write_record(object);
  // A number that is not the object's own is filed nowhere.
  if (number.own) symbols_.set_object_record(number.value, record);
  return number.value;
}

// Ordinary properties are copied from the class record as it stands; class
// properties, methods, nouns and adjectives are not. A class known but not
// yet defined has no record to copy from.
void ObjectCompiler::inherit(ObjectBuffer& object, int class_number) {
  uint16_t record = symbols_.object_table(class_number);
  if (record == 0) return;
  uint16_t count = data_.get_data_word(record + object_record::kPropertyCount);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t pair =
        static_cast<uint16_t>(record + object_record::kPairs + i * object_record::kPairSize);
    uint16_t property = data_.get_data_word(pair);
    if (property & CLASS_PROPERTY_BIT) continue;
    object.add_property_slot(diagnostics_, property, 0, data_.get_data_word(pair + 2));
  }
}

// WORD... ): each word a node pushed in front of the list.
uint16_t ObjectCompiler::compile_word_clause(uint16_t list, WordType type) {
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_IDENTIFIER) {
    list = push_word_node(data_, dictionary_, tokenizer_.token_text(), type, list);
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
  return list;
}

// PROPERTY VALUE ... ): a property is a name, numbered on first use, or a
// number taken as it stands.
void ObjectCompiler::compile_property_clause(ObjectBuffer& object, uint16_t flag) {
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_IDENTIFIER || kind == TOKEN_NUMBER) {
    uint16_t property = static_cast<uint16_t>(tokenizer_.token_value());
    if (kind == TOKEN_IDENTIFIER) {
      const int before = symbols_.property_count();
      property =
          static_cast<uint16_t>(symbols_.find_or_add_property(tokenizer_.token_text()).value);
      if (CompileObserver* observer = diagnostics_.observer()) {
        const Symbol* s = symbols_.find_symbol(tokenizer_.token_text());
        observer->used(UseContext::kProperty, tokenizer_.token_text(),
                       name_kind_of(s ? s->kind : SYM_PROPERTY), static_cast<int16_t>(property),
                       symbols_.property_count() != before);
      }
    }
    uint16_t value =
        static_cast<uint16_t>(read_constant_operand(tokenizer_, symbols_, diagnostics_));
    object.set_property(diagnostics_, property, flag, value);
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

uint16_t ObjectCompiler::write_record(const ObjectBuffer& object) {
  int size =
      object_record::kPairs + object_record::kPairSize * static_cast<int>(object.pairs.size());
  uint16_t record = data_.allocate_data(size);
  data_.put_data_word(record + object_record::kClass, object.class_number);
  data_.put_data_word(record + object_record::kNouns, object.nouns);
  data_.put_data_word(record + object_record::kAdjectives, object.adjectives);
  data_.put_data_word(record + object_record::kPropertyCount,
                      static_cast<uint16_t>(object.pairs.size()));
  uint16_t at = record + object_record::kPairs;
  for (const ObjectBuffer::Pair& pair : object.pairs) {
    data_.put_data_word(at, pair.property);
    data_.put_data_word(at + 2, pair.value);
    at = static_cast<uint16_t>(at + object_record::kPairSize);
  }
  return record;
}

}  // namespace morlix
