// What a compilation can tell a watcher about the source as it compiles it:
// every token with its position, every counted error, the include files, the
// names defined and used, and where each routine's and expression's code
// begins, and the figures of the end. Every message comes by its identity
// (messages.h), never as text to be read back. `morlix` builds its located diagnostics, warnings
// and symbol file from these events; `morlixc` passes no observer and runs exactly as it always
// has.
//
// Positions: lines are counted within their own file from 1, columns are
// byte offsets into the line from 1. The file is the one the include events
// say is being read. An event that names no position belongs to the token
// read last (the tokenizer's current token, a token given back included),
// unless `name_token` has named another since.
#pragma once

#include <cstdint>
#include <string_view>

#include "source/messages.h"
#include "source/name_kind.h"

namespace morlix {

enum TokenKind : uint8_t;
class TokenLog;

struct TokenEvent {
  TokenKind kind;
  std::string_view text;  // token_text: at most 50 characters, lowered
  int16_t value;          // a number's value, or a string's text offset
  int line;
  int column;    // of its first character (the opening quote of a string)
  int end_line;  // where it ends: the position just past its last character
  int end_column;
  bool terminated;  // false for a string that ran to the end of the input
};

// Where a use of a name stands.
enum class UseContext : uint8_t {
  kExpression,  // an identifier in code, resolved to a global symbol
  kStore,       // the target of setq
  kOperand,     // a compile-time operand: a constant's or a property's value
  kClass,       // the class of an object statement
  kProperty,    // a property name in an object's clause
};

// The eleven "[ label: N ]" figures that end a compilation.
struct CompileStatistics {
  int64_t words, word_types, objects, actions, variables, data, code, dictionary, text, save_area,
      errors;
};

class CompileObserver {
 public:
  virtual ~CompileObserver() = default;

  // Each token as it is read from the source; a token given back and taken
  // again is not reported twice. A watcher that keeps every token may give
  // the tokenizer its log (token_log.h): the tokenizer then adds each token
  // there, and calls token() only for one the log cannot take as it is.
  virtual void token(const TokenEvent&) {}
  TokenLog* token_log() const { return token_log_; }
  // A string literal begins: its opening quote has been read. (Its token
  // follows once it has ended, perhaps in another file.)
  virtual void string_started() {}
  // An include directive on line `directive_line` opened `name` as written,
  // which is now being read; `include_left` when it has ended.
  virtual void include_entered(std::string_view name, int directive_line) {
    (void)name, (void)directive_line;
  }
  virtual void include_left() {}
  // The include file about to be left ended without a newline, so the line
  // being read goes on in the file reading returns to: bytes [from, to) of
  // the line came from this file's line `line`. The next byte, up to the
  // next `line_joined` of the same line (from == the last to) or to the end
  // of the line, comes from the file returned to, on its line
  // `continued_line`, the line number the tokens of the whole line carry.
  // Called before `include_left`.
  virtual void line_joined(int from, int to, int line, int continued_line) {
    (void)from, (void)to, (void)line, (void)continued_line;
  }
  // A counted error. Located ones carry the line being read and the caret's
  // column; `located` is false for the errors found at the end.
  virtual void error(const Message& message, bool located, int line, int column) {
    (void)message, (void)located, (void)line, (void)column;
  }
  // A fatal error, on line `line` of the file being read (0 once the source
  // has been read): the compilation ends after this. Every fatal error is
  // told, those of the data space and the output file included.
  virtual void fatal_reached(const Message& message, int line) { (void)message, (void)line; }
  // A property pair dropped past the limit of an object record.
  virtual void property_dropped(uint16_t property) { (void)property; }
  // The name the next definition, use or error is about is token number
  // `token` (counted from 1), not the current one: a setq target or a
  // constant's name, looked up after its value has been read.
  virtual void name_token(uint32_t token) { (void)token; }
  // A constant's value, once read (after its `defined`).
  virtual void constant_value(int16_t value) { (void)value; }
  // A definition of `name` (its token is the current one). `number` is its
  // symbol's value; `own` is false when the name already stood for something
  // else or a limit was reached. For an object, `detail` is its class (0 for
  // none); for a method, the property number; for a handler, its index.
  virtual void defined(NameKind kind, std::string_view name, int number, bool own, int detail) {
    (void)kind, (void)name, (void)number, (void)own, (void)detail;
  }
  // A use of a global name, as it resolved: `kind` is what the name is now
  // (after a new object was made for it, kObject), `created` whether this
  // use made it.
  virtual void used(UseContext context, std::string_view name, NameKind kind, int number,
                    bool created) {
    (void)context, (void)name, (void)kind, (void)number, (void)created;
  }
  // A routine's code begins at `code_offset` (its PUSH or
  // RESERVE_TEMPORARIES); `routine_ended` gives the offset just past it.
  virtual void routine_started(uint16_t code_offset) { (void)code_offset; }
  virtual void routine_ended(uint16_t code_offset) { (void)code_offset; }
  // An expression begins at `code_offset`; its first token is the current one.
  virtual void expression_started(uint16_t code_offset) { (void)code_offset; }
  // An object or action statement's clauses are done.
  virtual void definition_ended() {}
  // The figures printed at the end, once the data file is complete.
  virtual void statistics(const CompileStatistics&) {}

 protected:
  TokenLog* token_log_ = nullptr;
};

}  // namespace morlix
