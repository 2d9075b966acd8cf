/*
 * Reads an optional mode word and the closing parenthesis, updating one phrase's bit in both flag
 * words.
 */
#include "declarations/phrase_mode.h"

#include "source/language.h"

namespace morlix {

void compile_phrase_mode(Tokenizer& tokenizer, Diagnostics& diagnostics, uint16_t bit,
                         uint16_t& required, uint16_t& optional) {
  TokenKind kind = tokenizer.next_token();
  if (kind == TOKEN_IDENTIFIER) {
    using language::Mode;
    // An unknown word becomes -1, which matches no listed mode and so reaches the default branch.
    switch (language::find_word<Mode>(tokenizer.token_text(), language::kModes)
                .value_or(static_cast<Mode>(-1))) {
      case Mode::kRequired:
        required |= bit;
        optional &= ~bit;
        break;
      case Mode::kForbidden:
        required &= ~bit;
        optional &= ~bit;
        break;
      case Mode::kOptional:
        optional |= bit;
        break;
      default:
        diagnostics.report_error("Expecting: REQUIRED, FORBIDDEN or OPTIONAL");
    }
    // Without a mode, the token already read must itself be the closing parenthesis, so only this
    // branch fetches another.
    kind = tokenizer.next_token();
  } else {  // no mode: required
    required |= bit;
    optional &= ~bit;
  }
  tokenizer.check_token(kind, TOKEN_CLOSE);
}

}  // namespace morlix
