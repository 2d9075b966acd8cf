/*
 * Appends tokens to growing arrays and rebuilds them in full on demand. add() tries the
 * twelve-byte record first and hands what does not fit to add_wide(), which stores the token in
 * wide_ and leaves a flagged record in its place, so an index means the same token either way.
 * set_file() has to come before the tokens of that file, because short records leave their file to
 * files_. Text offsets survive growth, since make_room() copies the used bytes to the same places.
 */
#include "source/token_log.h"

#include <algorithm>

namespace morlix {

TokenLog::TokenLog() {
  // file_in_runs() relies on a first run that begins at token 0.
  files_.push_back(FileRun{0, 0});
  make_room(0, kFixedTexts.size() + kMaxTokenLength);
  std::memcpy(texts_.get(), kFixedTexts.data(), kFixedTexts.size());
  texts_used_ = kFixedTexts.size();
}

void TokenLog::reserve(size_t tokens, size_t text_bytes) {
  // `tokens` is a total from the log's beginning, while `text_bytes` comes on top of the text
  // already held.
  make_room(tokens > size_ ? tokens - size_ : 0, text_bytes);
  // Some one token in twenty is a string.
  if (tokens / 8 > strings_capacity_) make_room_for_strings(tokens / 8);
}

void TokenLog::make_room_for_strings(size_t strings) {
  // `strings` is the total wanted, not an addition: with 256 full, a request for 257 gives 512.
  const size_t capacity = std::max({size_t{256}, 2 * strings_capacity_, strings});
  std::unique_ptr<String[]> more(new String[capacity]);
  if (strings_used_ > 0) std::memcpy(more.get(), strings_.get(), strings_used_ * sizeof(String));
  strings_ = std::move(more);
  strings_capacity_ = capacity;
}

void TokenLog::set_file(int file) {
  if (file_ == file) return;
  file_ = file;
  // No token was added since the last run began, so that run changes its file and no two runs
  // begin at the same token. On an empty log, set_file(3) turns {0, 0} into {0, 3}.
  if (files_.back().first == size_)
    files_.back().file = file;
  else
    files_.push_back(FileRun{size_, file});
}

int TokenLog::file_in_runs(size_t i) const {
  // Finds the first run beginning after i; the one before it holds i. With runs at 0, 5 and 9,
  // token 5 finds 9 and steps back to 5.
  auto after = std::upper_bound(files_.begin(), files_.end(), i,
                                [](size_t token, const FileRun& run) { return token < run.first; });
  return std::prev(after)->file;
}

// Room for `tokens` more tokens and `text_bytes` more bytes of text.
void TokenLog::make_room(size_t tokens, size_t text_bytes) {
  if (size_ + tokens > capacity_) {
    const size_t capacity = std::max({size_t{1024}, 2 * capacity_, size_ + tokens});
    // (new T[n], not make_unique: the room stays unwritten.)
    std::unique_ptr<Packed[]> records(new Packed[capacity]);
    if (size_ > 0) std::memcpy(records.get(), records_.get(), size_ * sizeof(Packed));
    records_ = std::move(records);
    capacity_ = capacity;
  }
  if (texts_used_ + text_bytes <= texts_size_) return;
  // The texts go to a larger buffer; the old one stays, for the views of
  // it that keep() gave out. (Allocated, not written: only the pages a text
  // is written to are touched.)
  const size_t size = std::max({size_t{4096}, 2 * texts_size_, texts_used_ + text_bytes});
  std::unique_ptr<char[]> texts(new char[size]);
  if (texts_used_ > 0) std::memcpy(texts.get(), texts_.get(), texts_used_);
  if (texts_) earlier_texts_.push_back(std::move(texts_));
  texts_ = std::move(texts);
  texts_size_ = size;
}

void TokenLog::add_wide(LoggedToken t) {
  // The texts of every parenthesis and string are there once.
  const size_t fixed = t.text.empty() ? std::string_view::npos : kFixedTexts.find(t.text);
  t.text = fixed != std::string_view::npos ? std::string_view(texts_.get() + fixed, t.text.size())
                                           : keep(t.text);
  if (t.kind != TOKEN_STRING) t.value = 0;
  // Built before the push, while wide_.size() is still the index the token will get.
  Packed p{static_cast<uint32_t>(wide_.size()), t.line, 0, static_cast<uint8_t>(t.kind | kWide), 0};
  wide_.push_back(t);
  if (size_ == capacity_) make_room(1, 0);
  records_[size_++] = p;
}

void TokenLog::add(const LoggedToken& t) {
  if (size_ == capacity_ || texts_used_ + t.text.size() > texts_size_) make_room(1, t.text.size());
  // (A token of another file than the current one is kept whole.)
  const bool fits = static_cast<unsigned>(t.column) <= UINT16_MAX && t.file == file_;
  Packed p{0, t.line, static_cast<uint16_t>(t.column), t.kind, 0};
  bool packed = false;
  switch (t.kind) {
    case TOKEN_OPEN:
    case TOKEN_CLOSE:
    case TOKEN_EOF:
      // The record holds neither end nor text, so both must be what operator[] rebuilds: `(` at
      // column 4 has to end at 5.
      packed = t.end_line == t.line && t.end_column == t.column + 1 && t.terminated &&
               t.text == (t.kind == TOKEN_OPEN    ? std::string_view("(")
                          : t.kind == TOKEN_CLOSE ? std::string_view(")")
                                                  : std::string_view());
      break;
    case TOKEN_STRING:
      // `fits` is tested before anything is written on the side; a token sent to add_wide()
      // afterwards would leave an entry no record points to.
      packed = fits && static_cast<unsigned>(t.end_line - t.line) <= UINT8_MAX &&
               t.text == kFixedTexts.substr(2);
      if (packed) {
        if (strings_used_ == strings_capacity_) make_room_for_strings(strings_used_ + 1);
        p.at = static_cast<uint32_t>(strings_used_);
        p.size = static_cast<uint8_t>(t.end_line - t.line);
        if (!t.terminated) p.kind |= kUnterminated;
        strings_[strings_used_++] = String{t.end_column, t.value};
      }
      break;
    case TOKEN_IDENTIFIER:
    case TOKEN_NUMBER:
      // The end is rebuilt as column plus text size: `abc` at column 7 must end at 10. A cut atom
      // ends further on and fails here.
      packed = fits && t.end_line == t.line && t.terminated && t.text.size() <= UINT8_MAX &&
               t.end_column - t.column == static_cast<int>(t.text.size());
      if (packed) {
        if (!t.text.empty()) std::memcpy(texts_.get() + texts_used_, t.text.data(), t.text.size());
        p.at = static_cast<uint32_t>(texts_used_);
        p.size = static_cast<uint8_t>(t.text.size());
        texts_used_ += t.text.size();
      }
      break;
    default:
      break;
  }
  // The parenthesis case leaves `fits` out, so it is tested here, before a record with a truncated
  // column could be stored.
  if (!fits || !packed) return add_wide(t);
  records_[size_++] = p;
}

LoggedToken TokenLog::operator[](size_t i) const {
  const Packed& p = records_[i];
  if (p.kind & kWide) [[unlikely]]
    return wide_[p.at];
  LoggedToken t;
  t.kind = static_cast<TokenKind>(p.kind & kKindBits);
  t.terminated = (p.kind & kUnterminated) == 0;
  t.file = file_of(i);
  t.line = t.end_line = p.line;
  t.column = p.column;
  // Holds for parentheses and the end of the input; strings and atoms overwrite it.
  t.end_column = p.column + 1;
  switch (t.kind) {
    case TOKEN_OPEN:
    case TOKEN_CLOSE:
      t.text = std::string_view(texts_.get() + (t.kind == TOKEN_OPEN ? 0 : 1), 1);
      break;
    case TOKEN_STRING:
      t.text = std::string_view(texts_.get() + 2, kFixedTexts.size() - 2);
      t.end_line = p.line + p.size;
      t.end_column = strings_[p.at].end_column;
      t.value = strings_[p.at].value;
      break;
    case TOKEN_IDENTIFIER:
    case TOKEN_NUMBER:
      t.text = std::string_view(texts_.get() + p.at, p.size);
      t.end_column = p.column + p.size;
      break;
    default:
      break;
  }
  return t;
}

std::string_view TokenLog::keep(std::string_view text) {
  if (text.empty()) return {};
  // A view of what the log holds stays valid.
  const auto at = reinterpret_cast<uintptr_t>(text.data());
  const auto begin = reinterpret_cast<uintptr_t>(texts_.get());
  if (at >= begin && at + text.size() <= begin + texts_used_) return text;
  // The extra kMaxTokenLength leaves try_add_atom() the space it demands for its full-width copy.
  if (texts_used_ + text.size() + kMaxTokenLength > texts_size_)
    make_room(0, text.size() + kMaxTokenLength);
  // Taken only now, as make_room() may have replaced the buffer.
  char* to = texts_.get() + texts_used_;
  std::memcpy(to, text.data(), text.size());
  texts_used_ += text.size();
  return {to, text.size()};
}

}  // namespace morlix
