#include "source/source_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/file_system.h"
#include "source/byte_scan.h"
#include "source/diagnostics.h"

namespace morlix {

namespace {
constexpr int kCtrlZ = 26;
constexpr int kCarriageReturn = 13;

// The scans below take sixteen bytes per step where the machine has SSE2
// (byte_scan.h) and one byte per step elsewhere and for the tail.

// The first byte of [p, end) that is a newline, a carriage return or a Ctrl-Z,
// or end; `blanks` becomes the number of whitespace bytes before the first
// other byte or the stop, whichever comes first. One pass finds both.
const uint8_t* find_line_stop(const uint8_t* p, const uint8_t* end, size_t& blanks) {
  const uint8_t* const start = p;
  const uint8_t* nonblank = nullptr;
#if defined(__SSE2__)
  using namespace byte_scan;
  while (end - p >= 16) {
    const __m128i x = load16(p);
    if (!nonblank) {
      const unsigned other = inverse_mask(whitespace(x));
      if (other != 0) nonblank = p + std::countr_zero(other);
    }
    const unsigned mask = byte_scan::mask(
        _mm_or_si128(_mm_or_si128(equal(x, '\n'), equal(x, kCarriageReturn)), equal(x, kCtrlZ)));
    if (mask != 0) {
      p += std::countr_zero(mask);
      blanks = static_cast<size_t>((nonblank && nonblank < p ? nonblank : p) - start);
      return p;
    }
    p += 16;
  }
#endif
  while (p != end && *p != '\n' && *p != kCarriageReturn && *p != kCtrlZ) {
    if (!nonblank && !is_whitespace(*p)) nonblank = p;
    ++p;
  }
  blanks = static_cast<size_t>((nonblank && nonblank < p ? nonblank : p) - start);
  return p;
}

// The number of newlines at the start of [p, end): a run of empty lines.
size_t newline_run(const uint8_t* p, const uint8_t* end) {
  const uint8_t* const start = p;
#if defined(__SSE2__)
  using namespace byte_scan;
  while (end - p >= 16) {
    const unsigned other = inverse_mask(equal(load16(p), '\n'));
    if (other != 0) return static_cast<size_t>(p - start) + std::countr_zero(other);
    p += 16;
  }
#endif
  while (p != end && *p == '\n')
    ++p;
  return static_cast<size_t>(p - start);
}

// The number of whitespace bytes at the start of [p, p + n).
size_t whitespace_run(const uint8_t* p, size_t n) {
  // Between tokens there is mostly nothing, or a single blank.
  if (n == 0 || !is_whitespace(p[0])) return 0;
  if (n >= 2 && !is_whitespace(p[1])) return 1;
  size_t i = 0;
#if defined(__SSE2__)
  using namespace byte_scan;
  while (n - i >= 16) {
    const unsigned other = inverse_mask(whitespace(load16(p + i)));
    if (other != 0) return i + static_cast<size_t>(std::countr_zero(other));
    i += 16;
  }
#endif
  while (i < n && is_whitespace(p[i]))
    ++i;
  return i;
}
}  // namespace

void SourceReader::reset_reader() {
  open_files_.clear();
  line_.clear();
  read_position_ = 0;
  first_nonblank_ = 0;
  line_number_ = 0;
  end_of_input_ = false;
  pushed_back_char_ = kEmpty;
}

void SourceReader::set_input(std::unique_ptr<InputFile> source) {
  open_files_.clear();
  open_files_.push_back(OpenFile{std::move(source), {}, 0, false});
}

int SourceReader::skip_whitespace() {
  for (;;) {
    if (pushed_back_char_ == kEmpty) {
      // The run of whitespace within the line goes in one step; the
      // indentation is known from reading the line.
      const size_t size = line_.size();
      const size_t from = std::max(read_position_, first_nonblank_);
      const size_t i =
          from + whitespace_run(reinterpret_cast<const uint8_t*>(line_.data() + from), size - from);
      read_position_ = i;
      if (i < size) {
        read_position_ = i + 1;
        return static_cast<uint8_t>(line_[i]);
      }
    }
    int c = next_char();
    if (!is_whitespace(c)) return c;
  }
}

void SourceReader::skip_rest_of_line() {
  for (;;) {
    if (pushed_back_char_ == kEmpty && read_position_ < line_.size()) {
      // Every stored line ends with a newline, so the rest of this one goes
      // in a single step.
      const char* start = line_.data() + read_position_;
      const void* nl = std::memchr(start, '\n', line_.size() - read_position_);
      if (nl) {
        read_position_ = static_cast<size_t>(static_cast<const char*>(nl) - line_.data()) + 1;
        return;
      }
      read_position_ = line_.size();
    }
    int c = next_char();
    if (c == '\n' || c == kEndOfInput) return;
  }
}

int SourceReader::next_char_from_new_line() {
  for (;;) {
    if (read_position_ < line_.size()) return static_cast<uint8_t>(line_[read_position_++]);
    if (end_of_input_) return kEndOfInput;
    bool source_ended = read_line();
    ++line_number_;
    if (!line_.empty() && line_[0] == '@') {
      // The directive's name is the rest of the line without its newline;
      // blanks and everything else belong to it.
      std::string name = line_.substr(1);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      open_include(std::move(name), line_depth_);
      continue;
    }
    line_.push_back('\n');
    if (source_ended) end_of_input_ = true;
    read_position_ = 0;
  }
}

bool SourceReader::read_line() {
  line_.clear();
  read_position_ = 0;
  first_nonblank_ = 0;
  joined_at_ = 0;
  for (;;) {
    OpenFile& top = open_files_.back();
    if (!top.ended) {
      // Fast path: copy the run of ordinary bytes straight from the file's
      // buffer; carriage returns, Ctrl-Z and refills take the slow path.
      InputFile& file = *top.file;
      const uint8_t* begin = file.buffered_begin();
      const uint8_t* end = file.buffered_end();
      size_t blanks;
      const uint8_t* p = find_line_stop(begin, end, blanks);
      const size_t length = static_cast<size_t>(p - begin);
      if (line_.empty() && p != end && *p == '\n') {
        if (blanks == length) {
          // A line of whitespace alone: the tokenizer would only pass over
          // it, and no diagnostic can be made while it is the current line
          // (at the end of input the current line is the last one, which
          // has no newline or is the empty line read after the last). Count
          // it, and the empty lines right after it, and go on.
          const size_t empty_lines = 1 + newline_run(p + 1, end);
          line_number_ += static_cast<int64_t>(empty_lines);
          file.advance(p + empty_lines);
          continue;
        }
        first_nonblank_ = blanks;
      }
      if (line_.empty() && length != 0) line_depth_ = top.depth;
      line_.append(reinterpret_cast<const char*>(begin), length);
      if (p != end && *p == '\n') {
        file.advance(p + 1);
        line_.push_back('\n');
        return false;
      }
      file.advance(p);
    }
    int c = read_raw_char();
    if (c == kEndOfInput) return true;
    if (line_.empty()) line_depth_ = open_files_.back().depth;
    line_.push_back(static_cast<char>(c));
    if (c == '\n') return false;
  }
}

int SourceReader::read_raw_char() {
  for (;;) {
    OpenFile& top = open_files_.back();
    int c = top.ended ? kEndOfInput : top.file->get();
    if (c == kEndOfInput && top.file->read_failed()) fail(Message{MessageKind::kErrorReadingInput});
    if (c == kEndOfInput || c == kCtrlZ) {
      top.ended = true;
      if (open_files_.size() == 1) return kEndOfInput;
      // An include file has ended: reading goes on in the including file, in
      // the same line if the include's last line had no newline.
      if (observer_ && line_.size() > joined_at_) {
        observer_->line_joined(static_cast<int>(joined_at_), static_cast<int>(line_.size()),
                               static_cast<int>(line_number_ + 1),
                               static_cast<int>(top.saved_line_number + 1));
        joined_at_ = line_.size();
      }
      console_.write("[ end of ");
      console_.write(top.name);
      console_.write(" ]\n");
      line_number_ = top.saved_line_number;
      open_files_.pop_back();
      if (observer_) observer_->include_left();
      continue;
    }
    if (c == kCarriageReturn) continue;
    return c;
  }
}

void SourceReader::open_include(std::string name, size_t depth) {
  if (depth >= kMaxOpenIncludes) fail(Message{MessageKind::kIncludesTooDeep});
  std::unique_ptr<InputFile> file = files_.open_input(name);
  if (!file) fail(Message{MessageKind::kCannotOpenInclude, name});
  const std::optional<FileId> id = file->identity();
  if (same_file(id, data_file_)) fail(Message{MessageKind::kIncludeIsOutput, name});
  if (same_file(id, console_file_)) fail(Message{MessageKind::kIncludeIsStandardOutput, name});
  console_.write("[ including ");
  console_.write(name);
  console_.write(" ]\n");
  if (observer_) observer_->include_entered(name, static_cast<int>(line_number_));
  open_files_.push_back(OpenFile{std::move(file), std::move(name), line_number_, false, depth + 1});
  line_.clear();
  read_position_ = 0;
  first_nonblank_ = 0;
  line_number_ = 0;
}

void SourceReader::fail(const Message& message) {
  if (observer_) observer_->fatal_reached(message, static_cast<int>(line_number_));
  fatal_error(console_, message_text(message));
}

}  // namespace morlix
