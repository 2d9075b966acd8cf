#include "source/source_reader.h"

#include <bit>
#include <cstring>

#include "driver/file_system.h"
#include "source/diagnostics.h"

namespace morlix {

namespace {
constexpr int kCtrlZ = 26;
constexpr int kCarriageReturn = 13;

// The first byte of [p, end) that is a newline, a carriage return or a Ctrl-Z,
// or end. Eight bytes at a time: a byte of w equal to c shows as the high bit
// of its lane in (x - ones) & ~x & highs with x = w ^ (ones * c); lanes above
// a true match may show false ones, but the lowest lane set is always exact.
const uint8_t* find_line_stop(const uint8_t* p, const uint8_t* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      const uint64_t n = w ^ (kOnes * '\n');
      const uint64_t r = w ^ (kOnes * kCarriageReturn);
      const uint64_t z = w ^ (kOnes * kCtrlZ);
      const uint64_t hits = (((n - kOnes) & ~n) | ((r - kOnes) & ~r) | ((z - kOnes) & ~z)) & kHighs;
      if (hits != 0) return p + std::countr_zero(hits) / 8;
      p += 8;
    }
  }
  while (p != end && *p != '\n' && *p != kCarriageReturn && *p != kCtrlZ)
    ++p;
  return p;
}
}  // namespace

void SourceReader::reset_reader() {
  open_files_.clear();
  line_.clear();
  read_position_ = 0;
  line_number_ = 0;
  end_of_input_ = false;
  pushed_back_char_ = kEmpty;
}

void SourceReader::set_input(std::unique_ptr<InputFile> source) {
  open_files_.clear();
  open_files_.push_back(OpenFile{std::move(source), {}, 0, false});
}

int SourceReader::skip_whitespace() {
  int c;
  do {
    c = next_char();
  } while (is_whitespace(c));
  return c;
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
      open_include(std::move(name));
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
  for (;;) {
    OpenFile& top = open_files_.back();
    if (!top.ended) {
      // Fast path: copy the run of ordinary bytes straight from the file's
      // buffer; carriage returns, Ctrl-Z and refills take the slow path.
      InputFile& file = *top.file;
      const uint8_t* begin = file.buffered_begin();
      const uint8_t* end = file.buffered_end();
      const uint8_t* p = find_line_stop(begin, end);
      line_.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(p - begin));
      if (p != end && *p == '\n') {
        file.advance(p + 1);
        line_.push_back('\n');
        return false;
      }
      file.advance(p);
    }
    int c = read_raw_char();
    if (c == kEndOfInput) return true;
    line_.push_back(static_cast<char>(c));
    if (c == '\n') return false;
  }
}

int SourceReader::read_raw_char() {
  for (;;) {
    OpenFile& top = open_files_.back();
    int c = top.ended ? kEndOfInput : top.file->get();
    if (c == kEndOfInput || c == kCtrlZ) {
      top.ended = true;
      if (open_files_.size() == 1) return kEndOfInput;
      // An include file has ended: reading goes on in the including file, in
      // the same line if the include's last line had no newline.
      console_.write("[ end of ");
      console_.write(top.name);
      console_.write(" ]\n");
      line_number_ = top.saved_line_number;
      open_files_.pop_back();
      continue;
    }
    if (c == kCarriageReturn) continue;
    return c;
  }
}

void SourceReader::open_include(std::string name) {
  if (open_files_.size() > kMaxOpenIncludes)
    fatal_error(console_, "Include files nested too deeply");
  std::unique_ptr<InputFile> file = files_.open_input(name);
  if (!file) {
    console_.write("Can't open include file: ");
    console_.write(name);
    console_.write('\n');
    throw FatalError();
  }
  console_.write("[ including ");
  console_.write(name);
  console_.write(" ]\n");
  open_files_.push_back(OpenFile{std::move(file), std::move(name), line_number_, false});
  line_.clear();
  read_position_ = 0;
  line_number_ = 0;
}

}  // namespace morlix
