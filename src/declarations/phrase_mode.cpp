#include "declarations/phrase_mode.h"

namespace morlix {

void compile_phrase_mode(Tokenizer& tokenizer, Diagnostics& diagnostics, uint16_t bit,
                         uint16_t& required, uint16_t& optional) {
  TokenKind kind = tokenizer.next_token();
  if (kind == TOKEN_IDENTIFIER) {
    if (tokenizer.match_keyword("required")) {
      required |= bit;
      optional &= ~bit;
    } else if (tokenizer.match_keyword("forbidden")) {
      required &= ~bit;
      optional &= ~bit;
    } else if (tokenizer.match_keyword("optional")) {
      optional |= bit;
    } else {
      diagnostics.report_error(MessageKind::kExpectingMode);
    }
    kind = tokenizer.next_token();
  } else {  // no mode: required
    required |= bit;
    optional &= ~bit;
  }
  tokenizer.check_token(kind, TOKEN_CLOSE);
}

}  // namespace morlix
