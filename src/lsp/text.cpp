#include "lsp/text.h"

#include <algorithm>
#include <cstring>

namespace morlix::lsp {

namespace {

// The length of the UTF-8 sequence at the start of `bytes` and the code units
// its character takes; an invalid or cut sequence is one byte, one unit.
struct Character {
  size_t bytes;
  size_t units;
};

// Needs at least one byte. The lead byte gives the length: 0xF0 >> 3 is 0x1E, so four bytes, which
// are two units in UTF-16 (a surrogate pair) and one in UTF-32.
Character next_character(std::string_view bytes, Encoding encoding) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(0);
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  // Must come before the loop, which would otherwise read past the end of a cut sequence.
  if (length == 0 || length > bytes.size()) return {1, 1};
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {1, 1};
  }
  if (encoding == Encoding::kUtf8) return {length, length};
  return {length, encoding == Encoding::kUtf16 && length == 4 ? 2u : 1u};
}

}  // namespace

size_t code_units(std::string_view bytes, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return bytes.size();
  size_t units = 0;
  while (!bytes.empty()) {
    Character c = next_character(bytes, encoding);
    units += c.units;
    bytes.remove_prefix(c.bytes);
  }
  return units;
}

size_t bytes_for_units(std::string_view bytes, size_t units, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return std::min(units, bytes.size());
  size_t offset = 0;
  while (offset < bytes.size()) {
    Character c = next_character(bytes.substr(offset), encoding);
    // With "a", a four-byte character and 2 UTF-16 units, "a" leaves 1, the next needs 2, and the
    // result is 1 byte.
    if (c.units > units) break;  // never inside a character
    units -= c.units;
    offset += c.bytes;
  }
  return offset;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  if (text.empty()) return;  // its data may be null, which memchr must not see
  // Most texts hold no CR: then memchr finds the line ends, several times
  // faster than a loop over every byte on a large game.
  if (std::memchr(text.data(), '\r', text.size()) == nullptr) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while ((at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr) {
      ++at;
      starts_.push_back(static_cast<size_t>(at - text.data()));
    }
    return;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      starts_.push_back(i + 1);
    }
  }
}

void LineIndex::edit(std::string_view text, size_t start, size_t removed, size_t inserted) {
  // Whether a line starts at `at` depends on the bytes before and at it
  // alone, so the starts outside [start, start + inserted] stay (those
  // after it move by the change in length).
  auto starts_line = [&](size_t at) {
    char before = text[at - 1];
    return before == '\n' || (before == '\r' && (at == text.size() || text[at] != '\n'));
  };
  auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), start);
  auto last = std::upper_bound(first, starts_.end(), start + removed);
  std::vector<size_t> added;
  for (size_t at = std::max<size_t>(start, 1); at <= start + inserted && at <= text.size(); ++at) {
    if (starts_line(at)) added.push_back(at);
  }
  size_t index = static_cast<size_t>(first - starts_.begin());
  starts_.erase(first, last);
  starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(index), added.begin(), added.end());
  for (size_t i = index + added.size(); i < starts_.size(); ++i)
    starts_[i] = starts_[i] - removed + inserted;
  text_ = text;
}

std::string_view LineIndex::line(size_t index) const {
  if (index >= starts_.size()) return {};
  size_t start = starts_[index];
  size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
  std::string_view line = text_.substr(start, end - start);
  // LF goes first, as it hides the CR of a CR LF pair.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

size_t LineIndex::offset(Position position, Encoding encoding) const {
  // Tested before the cast, which would turn a negative line into a huge index and so the end of
  // the text.
  if (position.line < 0) return 0;
  size_t index = static_cast<size_t>(position.line);
  if (index >= starts_.size()) return text_.size();
  size_t units = position.character < 0 ? 0 : static_cast<size_t>(position.character);
  return starts_[index] + bytes_for_units(line(index), units, encoding);
}

Position LineIndex::position(size_t offset, Encoding encoding) const {
  offset = std::min(offset, text_.size());
  size_t index = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                     starts_.begin() - 1);
  std::string_view text = line(index);
  // An offset within the line end maps to the end of the line: in "ab\r\n", offset 3 gives column
  // 2.
  size_t column = std::min(offset - starts_[index], text.size());
  return {static_cast<int>(index), static_cast<int>(code_units(text.substr(0, column), encoding))};
}

}  // namespace morlix::lsp
