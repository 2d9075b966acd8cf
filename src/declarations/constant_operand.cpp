/*
 * Turns the next token into a 16-bit constant, numbering an unknown name as a new object so that
 * it can be used ahead of its definition.
 */
#include "declarations/constant_operand.h"

namespace morlix {

int16_t read_constant_operand(Tokenizer& tokenizer, SymbolTable& symbols,
                              Diagnostics& diagnostics) {
  switch (tokenizer.next_token()) {
    case TOKEN_STRING:
    case TOKEN_NUMBER:
      return tokenizer.token_value();
    case TOKEN_IDENTIFIER: {
      const std::string_view name = tokenizer.token_text();
      CompileObserver* observer = diagnostics.observer();
      if (const Symbol* s = symbols.find_symbol(name)) {
        if (observer)
          observer->used(UseContext::kOperand, name, name_kind_of(s->kind), s->value, false);
        return s->value;
      }
      // Taken before the call, so that a changed count tells the observer that this use created
      // the object.
      const int before = symbols.object_count();
      const int16_t number = symbols.find_or_add_object(name).value;
      if (observer)
        observer->used(UseContext::kOperand, name, NameKind::kObject, number,
                       symbols.object_count() != before);
      return number;
    }
    default:
      diagnostics.report_error(MessageKind::kExpectingOperand);
      // The offending token is already consumed; 0 stands in as the value.
      return 0;
  }
}

}  // namespace morlix
