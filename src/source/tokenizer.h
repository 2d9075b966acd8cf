// The tokenizer: the one place where the compiler's lexical syntax is
// defined. The language server splits a document's text again in
// src/lsp/syntax.cpp, by the same rules: it needs byte offsets in one
// unsaved text while it is typed, with comments kept, no include files
// followed and no text area written, which this reader over the source
// reader's lines does not give. tests/lsp/syntax_test.cpp holds the two to
// the same tokens.
//
//   ( and )      tokens by themselves
//   "..."        a string literal, written to the text area as it is read;
//                whitespace runs fold to one blank, \n \t and \<any> escape
//   ; ...        a comment to the end of its line, where a token could begin
//   atom         the longest run without whitespace, parentheses or a double
//                quote; a NUMBER when it is [+-]digits, else an IDENTIFIER;
//                letters A..Z are lowered
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "datafile/output_stream.h"
#include "datafile/text_area.h"
#include "source/diagnostics.h"
#include "source/source_reader.h"

namespace morlix {

enum TokenKind : uint8_t {
  TOKEN_NONE = 0,
  TOKEN_OPEN = 1,
  TOKEN_CLOSE = 2,
  TOKEN_STRING = 3,
  TOKEN_IDENTIFIER = 4,
  TOKEN_NUMBER = 5,
  TOKEN_EOF = 6,
};

// How messages name each kind: "Expecting %s".
inline constexpr std::string_view token_kind_names[] = {"",           "(",      ")",  "STRING",
                                                        "IDENTIFIER", "NUMBER", "EOF"};

// token_text keeps at most this many characters; a longer atom is read whole
// and reported as "Token too long".
inline constexpr size_t kMaxTokenLength = 50;

class Tokenizer {
 public:
  Tokenizer(SourceReader& reader, Diagnostics& diagnostics, OutputStream& output, TextArea& text)
      : reader_(reader), diagnostics_(diagnostics), output_(output), text_(text) {}

  // The next token: the one given back, if any, without reading.
  TokenKind next_token() {
    if (pushed_back_token_ != TOKEN_NONE) {
      TokenKind kind = pushed_back_token_;
      pushed_back_token_ = TOKEN_NONE;
      return kind;
    }
    return read_token();
  }
  // Only the kind is kept: token_text and token_value still describe the
  // token given back as long as no other is read.
  void push_back_token(TokenKind kind) { pushed_back_token_ = kind; }
  void expect_token(TokenKind wanted) { check_token(next_token(), wanted); }
  // Reports "Expecting %s" on a mismatch; the token stays consumed.
  void check_token(TokenKind got, TokenKind wanted);
  bool match_keyword(std::string_view keyword) const { return token_text() == keyword; }

  // A view of the tokenizer's own buffer: valid until the next token is read.
  std::string_view token_text() const { return {token_text_, token_text_size_}; }
  int16_t token_value() const { return token_value_; }
  // How many tokens have been read from the source: the number of the
  // current token, counted from 1, as an observer is told them.
  uint32_t token_serial() const { return token_serial_; }

 private:
  TokenKind read_token() {
    TokenKind kind = lex_token();
    ++token_serial_;
    if (CompileObserver* observer = diagnostics_.observer()) report_token(*observer, kind);
    return kind;
  }
  TokenKind lex_token();
  // Into the watcher's token log, if it gives one, else as an event.
  void report_token(CompileObserver& observer, TokenKind kind);
  [[gnu::noinline]] void report_token_event(CompileObserver& observer, TokenKind kind);
  TokenKind read_identifier(int c);
  TokenKind read_string();
  bool parse_number();
  void put_text_byte(uint8_t b) {
    output_.write_text_byte(b);
    ++string_byte_count_;
  }
  void end_string();
  void set_token_text(std::string_view text) {
    std::memcpy(token_text_, text.data(), text.size());
    token_text_size_ = text.size();
  }

  SourceReader& reader_;
  Diagnostics& diagnostics_;
  OutputStream& output_;
  TextArea& text_;
  // A fixed buffer, not a string: no token is longer, and an atom is copied
  // in (and out to a token log) with one memcpy.
  char token_text_[kMaxTokenLength] = {};
  size_t token_text_size_ = 0;
  int16_t token_value_ = 0;
  TokenKind pushed_back_token_ = TOKEN_NONE;
  uint32_t token_serial_ = 0;
  // Where the current token begins: line, and column from 1.
  int token_line_ = 0;
  int token_column_ = 0;
  bool string_terminated_ = true;
  uint64_t string_byte_count_ = 0;  // wide: strings of any length count right
  bool reported_too_much_text_ = false;
};

}  // namespace morlix
