#include "declarations/constant_operand.h"

namespace morlix {

int16_t read_constant_operand(Tokenizer& tokenizer, SymbolTable& symbols,
                              Diagnostics& diagnostics) {
  switch (tokenizer.next_token()) {
    case TOKEN_STRING:
    case TOKEN_NUMBER:
      return tokenizer.token_value();
    case TOKEN_IDENTIFIER:
      if (const Symbol* s = symbols.find_symbol(tokenizer.token_text())) return s->value;
      return symbols.find_or_add_object(tokenizer.token_text()).value;
    default:
      diagnostics.report_error("Expecting identifier, number or string");
      return 0;
  }
}

}  // namespace morlix
