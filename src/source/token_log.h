// The tokens of a compilation as a watcher keeps them all (observer.h): twelve
// bytes a token, with the atoms' texts one after another. The tokenizer writes
// each token here itself, without a call to the watcher, while the watcher
// hands out the log; a watcher that must place a token itself (see Collector)
// withdraws it, and is told of each token again.
//
// A token's end is not stored where it follows from the rest: an atom ends its
// text's length after it begins, a parenthesis one byte after. A string's end
// and value are on the side (strings are few), and the file is stored once for
// each run of tokens read from it. What does not fit (a column past 65535, a
// string over more than 255 lines, a long atom cut to its kMaxTokenLength
// characters, a token placed by hand) is kept whole on the side.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "source/observer.h"
#include "source/tokenizer.h"

namespace morlix {

// A token in full, as the log gives it back.
struct LoggedToken {
  TokenKind kind = TOKEN_NONE;
  bool terminated = true;  // false for a string that ran to the end of its file
  int16_t value = 0;       // a string's: the offset of its text (0 for the others)
  int file = 0;            // the watcher's file number, as set_file gave it
  int line = 0, column = 0, end_line = 0, end_column = 0;  // as in TokenEvent
  // token_text: valid as long as the log is (what keep() gave stays as
  // long, even once the log has grown).
  std::string_view text;
};

class TokenLog {
 public:
  TokenLog();

  // Room for this many tokens and bytes of text, made before it is needed:
  // growing copies what was written into fresh pages.
  void reserve(size_t tokens, size_t text_bytes);

  // The file number of every token added from now on.
  void set_file(int file);

  // The tokenizer's ways in, with the positions TokenEvent gives: false
  // when the token must come by add() (the room made is full, or it does
  // not fit twelve bytes). An atom's text is copied from a buffer of
  // kMaxTokenLength bytes, all at once.
  bool try_add_atom(TokenKind kind, const char* text, size_t size, int line, int column,
                    int end_column) {
    if (size_ == capacity_ || texts_used_ + kMaxTokenLength > texts_size_ ||
        static_cast<unsigned>(column) > UINT16_MAX || end_column - column != static_cast<int>(size))
      return false;
    std::memcpy(texts_.get() + texts_used_, text, kMaxTokenLength);
    records_[size_++] = Packed{static_cast<uint32_t>(texts_used_), line,
                               static_cast<uint16_t>(column), kind, static_cast<uint8_t>(size)};
    texts_used_ += size;
    return true;
  }
  bool try_add_string(int16_t value, int line, int column, int end_line, int end_column,
                      bool terminated) {
    if (size_ == capacity_ || strings_used_ == strings_capacity_ ||
        static_cast<unsigned>(column) > UINT16_MAX ||
        static_cast<unsigned>(end_line - line) > UINT8_MAX)
      return false;
    records_[size_++] =
        Packed{static_cast<uint32_t>(strings_used_), line, static_cast<uint16_t>(column),
               static_cast<uint8_t>(terminated ? TOKEN_STRING : TOKEN_STRING | kUnterminated),
               static_cast<uint8_t>(end_line - line)};
    strings_[strings_used_++] = String{end_column, value};
    return true;
  }
  // A parenthesis, or the end of the input.
  bool try_add_mark(TokenKind kind, int line, int column) {
    if (size_ == capacity_ || static_cast<unsigned>(column) > UINT16_MAX) return false;
    records_[size_++] = Packed{0, line, static_cast<uint16_t>(column), kind, 0};
    return true;
  }
  // Any token, in the current file or not: kept short when it can be.
  void add(const LoggedToken& t);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TokenKind kind(size_t i) const { return static_cast<TokenKind>(records_[i].kind & kKindBits); }
  LoggedToken operator[](size_t i) const;
  // Where token i begins, without the rest: most places need no more.
  struct Start {
    int file, line, column;
  };
  Start start(size_t i) const {
    const Packed& p = records_[i];
    if (p.kind & kWide) [[unlikely]] {
      const LoggedToken& t = wide_[p.at];
      return {t.file, t.line, t.column};
    }
    return {file_of(i), p.line, p.column};
  }
  // A string's value (as operator[] gives it).
  int16_t value(size_t i) const {
    const Packed& p = records_[i];
    if (p.kind & kWide) [[unlikely]]
      return wide_[p.at].value;
    return (p.kind & kKindBits) == TOKEN_STRING ? strings_[p.at].value : int16_t{0};
  }
  size_t count(TokenKind kind) const {
    size_t n = 0;
    for (size_t i = 0; i < size_; ++i)
      n += this->kind(i) == kind;
    return n;
  }
  // Token i's text, as operator[] gives it.
  std::string_view text(size_t i) const {
    const Packed& p = records_[i];
    const uint8_t kind = p.kind & (kKindBits | kWide);  // (a token kept whole is neither)
    if (kind == TOKEN_IDENTIFIER || kind == TOKEN_NUMBER) return {texts_.get() + p.at, p.size};
    return (*this)[i].text;
  }

  // A copy of `text` that lives as long as the log: the names the watcher
  // keeps. A view of a token's own text is given back as it is.
  std::string_view keep(std::string_view text);

 private:
  struct Packed {
    // An atom's text: its offset in texts_; a string: its index in
    // strings_; a token kept whole: its index in wide_.
    uint32_t at;
    int32_t line;
    uint16_t column;
    uint8_t kind;  // the TokenKind, with the flags below
    // An atom's text size; the lines a string runs on past its first.
    uint8_t size;
  };
  static_assert(sizeof(Packed) == 12);
  struct String {
    int end_column;
    int16_t value;
  };
  // The tokens from `first` on, up to the next run's, are in `file`.
  struct FileRun {
    size_t first;
    int file;
  };
  int file_of(size_t i) const { return files_.size() == 1 ? files_[0].file : file_in_runs(i); }
  int file_in_runs(size_t i) const;
  static constexpr uint8_t kKindBits = 0x0F;
  static constexpr uint8_t kUnterminated = 0x10;
  static constexpr uint8_t kWide = 0x20;
  // The texts every parenthesis and string has, at the start of texts_.
  static constexpr std::string_view kFixedTexts = "(){string}";

  void make_room(size_t tokens, size_t text_bytes);
  void make_room_for_strings(size_t strings);
  void add_wide(LoggedToken t);

  // Not vectors: room made is not written until a token is.
  std::unique_ptr<Packed[]> records_;
  size_t size_ = 0, capacity_ = 0;
  std::unique_ptr<String[]> strings_;
  size_t strings_used_ = 0, strings_capacity_ = 0;
  std::vector<FileRun> files_;
  std::vector<LoggedToken> wide_;
  std::unique_ptr<char[]> texts_;
  size_t texts_size_ = 0, texts_used_ = 0;
  std::vector<std::unique_ptr<char[]>> earlier_texts_;  // what keep() gave may be in these
  int file_ = 0;
};

}  // namespace morlix
