/*
 * Reads the statements that set up game-wide names, words and defaults, each method taking over
 * after the statement's keyword and consuming tokens through the closing parenthesis. The plain
 * lists share one loop that hands each identifier to a callback, which files it in the dictionary
 * or the symbol table. Constants, identification and default phrase flags have their own readers.
 * Order in the source matters, since an action copies the default flags when it starts.
 */
#include "declarations/globals.h"

#include <algorithm>
#include <string>

#include "declarations/constant_operand.h"
#include "declarations/phrase_mode.h"
#include "source/language.h"

namespace morlix {

// The token that ends the loop has already been read, so it is checked as it stands instead of
// fetching another.
template <typename EachName>
void GlobalDeclarations::compile_name_list(EachName&& each) {
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_IDENTIFIER)
    each(tokenizer_.token_text());
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

// (adventure NAME VERSION)
void GlobalDeclarations::compile_adventure() {
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  const std::string_view name = tokenizer_.token_text();
  // Clears what a longer name from an earlier statement would leave behind the new one.
  settings_.adventure_name.fill(0);
  // The array is one byte longer than the most that is copied, so even a cut name keeps a closing
  // zero.
  std::copy_n(name.begin(), std::min(name.size(), kAdventureNameLength),
              settings_.adventure_name.begin());
  tokenizer_.expect_token(TOKEN_NUMBER);
  settings_.adventure_version = tokenizer_.token_value();
  tokenizer_.expect_token(TOKEN_CLOSE);
}

// (adjective WORD...), (preposition WORD...), (conjunction WORD...),
// (article WORD...)
void GlobalDeclarations::compile_word_list(WordType type) {
  compile_name_list([&](std::string_view word) { dictionary_.add_word(word, type); });
}

// (synonym WORD SYNONYM...): the first word is found or numbered without
// settling its type; a synonym already in the dictionary keeps its number.
void GlobalDeclarations::compile_synonym() {
  tokenizer_.expect_token(TOKEN_IDENTIFIER);
  uint16_t number = dictionary_.add_word(tokenizer_.token_text(), WT_UNKNOWN);
  compile_name_list([&](std::string_view word) { dictionary_.add_synonym(word, number); });
}

// (define NAME VALUE ...)
void GlobalDeclarations::compile_define() {
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_IDENTIFIER) {
    // The value is read before the name is looked up.
    std::string name(tokenizer_.token_text());
    // The name is held as a copy because reading the value moves the tokenizer to another token.
    CompileObserver* observer = diagnostics_.observer();
    // Saved now, while the name is the current token; after the operand is read the serial would
    // be the value's.
    const uint32_t name_token = tokenizer_.token_serial();
    // Announced with a placeholder 0 before the operand is read, so a use reported there follows
    // the definition; constant_value then supplies the real number.
    if (observer)
      observer->defined(NameKind::kConstant, name, 0, symbols_.find_symbol(name) == nullptr, 0);
    int16_t value = read_constant_operand(tokenizer_, symbols_, diagnostics_);
    if (observer) {
      observer->constant_value(value);
      observer->name_token(name_token);
    }
    // With B unknown, (define A B) first numbers B as an object, say 7, and then defines A as 7.
    symbols_.define_constant(name, value);
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

// (variable NAME...)
void GlobalDeclarations::compile_variables() {
  compile_name_list([&](std::string_view name) {
    Numbered number = symbols_.find_or_add_variable(name);
    if (CompileObserver* observer = diagnostics_.observer())
      observer->defined(NameKind::kVariable, name, number.value, number.own, 0);
  });
}

// (property NAME...)
void GlobalDeclarations::compile_properties() {
  compile_name_list([&](std::string_view name) {
    Numbered number = symbols_.find_or_add_property(name);
    if (CompileObserver* observer = diagnostics_.observer())
      observer->defined(NameKind::kProperty, name, number.value, number.own, 0);
  });
}

// (default (actor MODE) (direct-object MODE) (indirect-object MODE) ...)
void GlobalDeclarations::compile_default() {
  TokenKind kind;
  while ((kind = tokenizer_.next_token()) == TOKEN_OPEN) {
    tokenizer_.expect_token(TOKEN_IDENTIFIER);
    using language::DefaultClause;
    const auto clause =
        language::find_word<DefaultClause>(tokenizer_.token_text(), language::kDefaultClauses);
    if (!clause) {
      diagnostics_.report_error(MessageKind::kUnknownDefaultClause);
      continue;
    }
    switch (*clause) {
      case DefaultClause::kActor:
        compile_default_mode(PHRASE_ACTOR);
        break;
      case DefaultClause::kDirectObject:
        compile_default_mode(PHRASE_DOBJECT);
        break;
      case DefaultClause::kIndirectObject:
        compile_default_mode(PHRASE_IOBJECT);
        break;
    }
  }
  tokenizer_.check_token(kind, TOKEN_CLOSE);
}

// The settings are passed by reference, so successive default statements build on each other and
// change only the phrases they name.
void GlobalDeclarations::compile_default_mode(uint16_t bit) {
  compile_phrase_mode(tokenizer_, diagnostics_, bit, settings_.default_required,
                      settings_.default_optional);
}

}  // namespace morlix
