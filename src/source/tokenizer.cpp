#include "source/tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "source/byte_scan.h"
#include "source/token_log.h"

namespace morlix {

namespace {

constexpr int kDoubleQuote = '"';
constexpr int kBackslash = '\\';

inline bool is_identifier_char(int c) {
  return !is_whitespace(c) && c != '(' && c != ')' && c != kDoubleQuote;
}

// Stored as it stands inside a string: not whitespace, a quote or an escape.
inline bool is_plain_string_char(int c) {
  return !is_whitespace(c) && c != kDoubleQuote && c != kBackslash;
}

// The length of the run at the start of [p, p + n) that a string stores as it
// stands: ordinary characters, and single blanks each followed by one. The
// first byte must be an ordinary character. Sixteen bytes per step where the
// machine has SSE2, one byte per step elsewhere and for the tail.
size_t verbatim_run(const uint8_t* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  using namespace byte_scan;
  // A quote, a backslash or whitespace other than the blank.
  auto special = [](__m128i v) {
    return _mm_or_si128(_mm_or_si128(equal(v, kDoubleQuote), equal(v, kBackslash)),
                        control_whitespace(v));
  };
  while (n - i >= 17) {
    const __m128i x = load16(p + i);
    const __m128i next = load16(p + i + 1);
    // A byte ends the run when it is special, or a blank before a byte that
    // is not ordinary.
    const __m128i next_not_ordinary = _mm_or_si128(special(next), equal(next, ' '));
    const unsigned mask =
        byte_scan::mask(_mm_or_si128(special(x), _mm_and_si128(equal(x, ' '), next_not_ordinary)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
    i += 16;
  }
#endif
  while (i < n) {
    if (is_plain_string_char(p[i])) {
      ++i;
    } else if (p[i] == ' ' && i + 1 < n && is_plain_string_char(p[i + 1])) {
      i += 2;
    } else {
      break;
    }
  }
  return i;
}

inline bool is_upper(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}

// The length of the run at the start of [p, p + n) that can continue an atom:
// no whitespace, parenthesis or double quote; `upper` tells whether the run
// holds a capital letter. Sixteen bytes per step where the machine has SSE2.
size_t atom_run(const uint8_t* p, size_t n, bool& upper) {
  size_t i = 0;
#if defined(__SSE2__)
  using namespace byte_scan;
  const __m128i before_a = _mm_set1_epi8('A' - 1);
  const __m128i after_z = _mm_set1_epi8('Z' + 1);
  unsigned capitals = 0;
  while (n - i >= 16) {
    const __m128i x = load16(p + i);
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(equal(x, kDoubleQuote), _mm_or_si128(equal(x, '('), equal(x, ')'))),
        whitespace(x));
    // Signed comparisons: bytes from 128 up are negative, so never letters.
    capitals =
        byte_scan::mask(_mm_and_si128(_mm_cmpgt_epi8(x, before_a), _mm_cmpgt_epi8(after_z, x)));
    const unsigned mask = byte_scan::mask(stop);
    if (mask != 0) {
      upper = upper || (capitals & ((mask & (0u - mask)) - 1)) != 0;  // before the stop
      return i + static_cast<size_t>(std::countr_zero(mask));
    }
    upper = upper || capitals != 0;
    i += 16;
  }
#endif
  while (i < n && is_identifier_char(p[i])) {
    upper = upper || is_upper(p[i]);
    ++i;
  }
  return i;
}

inline char to_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

}  // namespace

void Tokenizer::check_token(TokenKind got, TokenKind wanted) {
  if (got == wanted) return;
  diagnostics_.report_error(Message{MessageKind::kExpectingToken, wanted});
}

TokenKind Tokenizer::lex_token() {
  for (;;) {
    int c = reader_.skip_whitespace();
    // The character just handed out, given back or not, stands before the
    // reading position.
    token_line_ = static_cast<int>(reader_.line_number());
    token_column_ = static_cast<int>(reader_.read_position());
    if (c == kEndOfInput) {
      ++token_column_;
      return TOKEN_EOF;
    }
    if (c == kDoubleQuote) {
      if (CompileObserver* observer = diagnostics_.observer()) observer->string_started();
      return read_string();
    }
    if (c == '(' || c == ')') {
      token_text_[0] = static_cast<char>(c);
      token_text_size_ = 1;
      return c == '(' ? TOKEN_OPEN : TOKEN_CLOSE;
    }
    if (c == ';') {
      reader_.skip_rest_of_line();
      continue;
    }
    return read_identifier(c);
  }
}

void Tokenizer::report_token(CompileObserver& observer, TokenKind kind) {
  if (TokenLog* log = observer.token_log()) [[likely]] {
    bool added;
    if (kind == TOKEN_IDENTIFIER || kind == TOKEN_NUMBER) {
      // The character that ended the atom has been read and given back.
      added = log->try_add_atom(kind, token_text_, token_text_size_, token_line_, token_column_,
                                static_cast<int>(reader_.read_position()));
    } else if (kind == TOKEN_STRING) {
      // The closing quote has been read: the reading position is past it.
      added = log->try_add_string(
          token_value_, token_line_, token_column_, static_cast<int>(reader_.line_number()),
          static_cast<int>(reader_.read_position()) + 1, string_terminated_);
    } else {
      added = log->try_add_mark(kind, token_line_, token_column_);
    }
    if (added) [[likely]]
      return;
  }
  report_token_event(observer, kind);
}

void Tokenizer::report_token_event(CompileObserver& observer, TokenKind kind) {
  TokenEvent event{kind,          token_text(), token_value_,      token_line_,
                   token_column_, token_line_,  token_column_ + 1, true};
  if (kind == TOKEN_STRING) {
    event.end_line = static_cast<int>(reader_.line_number());
    event.end_column = static_cast<int>(reader_.read_position()) + 1;
    event.terminated = string_terminated_;
  } else if (kind == TOKEN_IDENTIFIER || kind == TOKEN_NUMBER) {
    event.end_column = static_cast<int>(reader_.read_position());
  } else if (kind == TOKEN_EOF) {
    event.text = {};
  }
  observer.token(event);
}

TokenKind Tokenizer::read_identifier(int c) {
  token_text_[0] = to_lower(c);
  size_t size = 1;
  bool too_long = false;
  const std::string_view rest = reader_.unread();
  bool upper = false;
  const size_t n = atom_run(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), upper);
  if (n < rest.size()) {
    // The atom ends inside the line, as it always does: take it in one step,
    // the character that ends it included, and give that one back. Most
    // atoms are written in lower case already.
    const size_t keep = std::min(n, kMaxTokenLength - 1);
    std::memcpy(token_text_ + 1, rest.data(), keep);
    size += keep;
    if (upper) {
      for (size_t i = 1; i < size; ++i)
        token_text_[i] = to_lower(static_cast<uint8_t>(token_text_[i]));
    }
    too_long = n > keep;
    c = static_cast<uint8_t>(rest[n]);
    reader_.skip(n + 1);
  } else {
    for (;;) {
      c = reader_.next_char();
      if (c == kEndOfInput || !is_identifier_char(c)) break;
      if (size < kMaxTokenLength) {
        token_text_[size++] = to_lower(c);
      } else {
        too_long = true;
      }
    }
  }
  token_text_size_ = size;
  reader_.push_back_char(c);
  if (too_long) diagnostics_.report_error(MessageKind::kTokenTooLong);
  // Only an atom that begins with a digit or a sign can be a number.
  const char first = token_text_[0];
  if ((first == '+' || first == '-' || (first >= '0' && first <= '9')) && parse_number())
    return TOKEN_NUMBER;
  return TOKEN_IDENTIFIER;
}

// [+-]digits, read modulo 65536 as a 16-bit two's-complement value.
bool Tokenizer::parse_number() {
  const std::string_view text = token_text();
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  size_t first_digit = i;
  uint16_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
    ++i;
  }
  if (i == first_digit || i != text.size()) return false;
  if (negative) value = static_cast<uint16_t>(-value);
  token_value_ = static_cast<int16_t>(value);
  return true;
}

TokenKind Tokenizer::read_string() {
  token_value_ = static_cast<int16_t>(text_.text_offset() & 0xFFFF);
  string_byte_count_ = 0;
  string_terminated_ = true;
  bool pending_blank = false;
  for (;;) {
    // The rest of the line up to a quote or a backslash goes in one step: a
    // run of ordinary characters, with the single blanks between them (which
    // stand for themselves), is written whole; any other whitespace becomes
    // the pending blank. The end of the line, quotes and escapes take the
    // path below, a character at a time.
    const std::string_view rest = reader_.unread();
    size_t i = 0;
    while (i < rest.size()) {
      const uint8_t ch = static_cast<uint8_t>(rest[i]);
      if (ch == kDoubleQuote || ch == kBackslash) break;
      if (is_whitespace(ch)) {
        pending_blank = true;
        ++i;
        continue;
      }
      const size_t end =
          i + verbatim_run(reinterpret_cast<const uint8_t*>(rest.data() + i), rest.size() - i);
      if (pending_blank) {
        put_text_byte(' ');
        pending_blank = false;
      }
      output_.write_text_bytes(reinterpret_cast<const uint8_t*>(rest.data() + i), end - i);
      string_byte_count_ += end - i;
      i = end;
    }
    reader_.skip(i);
    int c = reader_.next_char();
    if (c == kEndOfInput || c == kDoubleQuote) {
      string_terminated_ = c == kDoubleQuote;
      break;
    }
    if (is_whitespace(c)) {
      pending_blank = true;
      continue;
    }
    if (c == kBackslash) {
      c = reader_.next_char();
      // A backslash at the very end of the input stores nothing.
      if (c == kEndOfInput) {
        string_terminated_ = false;
        break;
      }
      if (c == 'n') {
        c = '\n';
      } else if (c == 't') {
        c = '\t';
      }
    }
    if (pending_blank) {
      put_text_byte(' ');
      pending_blank = false;
    }
    put_text_byte(static_cast<uint8_t>(c));
  }
  if (pending_blank) put_text_byte(' ');
  end_string();
  set_token_text("{string}");
  return TOKEN_STRING;
}

void Tokenizer::end_string() {
  do {
    put_text_byte(0);
  } while (string_byte_count_ % kTextUnit != 0);
  text_.add_units(string_byte_count_ / kTextUnit);
  if (text_.text_offset() > kMaxTextUnits && !reported_too_much_text_) {
    reported_too_much_text_ = true;
    diagnostics_.report_error(MessageKind::kTooMuchText);
  }
}

}  // namespace morlix
