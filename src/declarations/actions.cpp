#include "declarations/actions.h"

#include <optional>
#include <string>

#include "declarations/phrase_mode.h"
#include "declarations/word_list.h"
#include "source/language.h"

namespace morlix {

// (action NAME CLAUSE...)
//   CLAUSE -> (actor MODE) | (direct-object MODE) | (indirect-object MODE)
//          |  (verb PHRASE...) | (preposition WORD...) | (code EXPR...)
void ActionCompiler::compile_action() {
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  diagnostics_.report_progress("action: ", tokenizer_.token_text(), "");
  Numbered number = symbols_.find_or_add_action(tokenizer_.token_text());
  CompileObserver* observer = diagnostics_.observer();
  if (observer)
    observer->defined(NameKind::kAction, tokenizer_.token_text(), number.value, number.own, 0);

  // A fresh record: no verbs, prepositions or code yet, and the default flags.
  uint16_t record = data_.allocate_data(action_record::kSize);
  // A number that is not the action's own is filed nowhere.
  if (number.own) symbols_.set_action_record(number.value, record);
  data_.put_data_byte(record + action_record::kRequiredFlags, settings_.default_required);
  data_.put_data_byte(record + action_record::kOptionalFlags, settings_.default_optional);

  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_OPEN) {
    tokenizer_.expect_token(TOKEN_IDENTIFIER);
    using language::ActionClause;
    const auto clause =
        language::find_word<ActionClause>(tokenizer_.token_text(), language::kActionClauses);
    if (!clause) {
      diagnostics_.report_error(MessageKind::kUnknownActionClause);
      continue;
    }
    switch (*clause) {
      case ActionClause::kActor:
        compile_phrase_flags(record, PHRASE_ACTOR);
        break;
      case ActionClause::kVerb:
        compile_verbs(record);
        break;
      case ActionClause::kDirectObject:
        compile_phrase_flags(record, PHRASE_DOBJECT);
        break;
      case ActionClause::kPreposition:
        compile_prepositions(record);
        break;
      case ActionClause::kIndirectObject:
        compile_phrase_flags(record, PHRASE_IOBJECT);
        break;
      case ActionClause::kCode:
        data_.put_data_word(record + action_record::kCode, routines_.compile_action_code());
        break;
    }
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
  if (observer) observer->definition_ended();
}

// MODE ): each flag byte is changed in place, so a clause touches only its
// own bit of what the defaults and earlier clauses left.
void ActionCompiler::compile_phrase_flags(uint16_t record, uint16_t bit) {
  const uint16_t required_at = record + action_record::kRequiredFlags;
  const uint16_t optional_at = record + action_record::kOptionalFlags;
  uint16_t required = data_.get_data_byte(required_at);
  uint16_t optional = data_.get_data_byte(optional_at);
  compile_phrase_mode(tokenizer_, diagnostics_, bit, required, optional);
  data_.put_data_byte(required_at, required);
  data_.put_data_byte(optional_at, optional);
}

// PHRASE... ) where PHRASE -> VERB | (VERB WORD...)
// Phrases are pushed in front of the list; the words of one phrase are
// appended, and only its first word is typed a verb.
void ActionCompiler::compile_verbs(uint16_t record) {
  const uint16_t list_at = record + action_record::kVerbPhrases;
  TokenKind kind = tokenizer_.next_token();
  while (kind == TOKEN_IDENTIFIER || kind == TOKEN_OPEN) {
    uint16_t phrase = data_.allocate_data(list_node::kSize);
    data_.put_data_word(phrase + list_node::kNext, data_.get_data_word(list_at));
    data_.put_data_word(list_at, phrase);
    uint16_t first = data_.allocate_data(list_node::kSize);
    data_.put_data_word(first + list_node::kNext, 0);
    data_.put_data_word(phrase + list_node::kValue, first);
    if (kind == TOKEN_IDENTIFIER) {
      data_.put_data_word(first + list_node::kValue,
                          dictionary_.add_word(tokenizer_.token_text(), WT_VERB));
    } else {
      if (tokenizer_.next_token() == TOKEN_IDENTIFIER) {
        data_.put_data_word(first + list_node::kValue,
                            dictionary_.add_word(tokenizer_.token_text(), WT_VERB));
      } else {
        diagnostics_.report_error(MessageKind::kExpectingVerb);
      }
      uint16_t last = first;
      TokenKind word;
      while ((word = tokenizer_.next_token()) == TOKEN_IDENTIFIER) {
        uint16_t node = push_word_node(data_, dictionary_, tokenizer_.token_text(), WT_UNKNOWN, 0);
        data_.put_data_word(last + list_node::kNext, node);
        last = node;
      }
      tokenizer_.check_token(word, TOKEN_CLOSE);
    }
    kind = tokenizer_.next_token();
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

// WORD... ): each preposition a node pushed in front of the list.
void ActionCompiler::compile_prepositions(uint16_t record) {
  const uint16_t list_at = record + action_record::kPrepositions;
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_IDENTIFIER) {
    data_.put_data_word(list_at, push_word_node(data_, dictionary_, tokenizer_.token_text(),
                                                WT_PREPOSITION, data_.get_data_word(list_at)));
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

}  // namespace morlix
