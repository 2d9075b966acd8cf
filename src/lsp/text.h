// Positions in a document as the protocol counts them: a line, and a column
// in code units of the negotiated encoding (UTF-16 unless the client offers
// UTF-8 or UTF-32). Lines end at LF, CR LF or a lone CR. Bytes that are not
// valid UTF-8 count as one code unit each, so no input is unrepresentable.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morlix::lsp {

enum class Encoding { kUtf8, kUtf16, kUtf32 };

struct Position {
  int line = 0;
  int character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

// Where each line of a text starts; the text must outlive it.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  size_t line_count() const { return starts_.size(); }
  // The line's bytes, without its line end.
  std::string_view line(size_t index) const;
  // The byte offset of a position. A line past the end clamps to the end of
  // the text, a character past the end of its line to the end of the line.
  size_t offset(Position position, Encoding encoding) const;
  // The position of a byte offset (clamped to the text).
  Position position(size_t offset, Encoding encoding) const;
  // The text is now `text`, in which `removed` bytes at `start` were
  // replaced by `inserted` bytes: only the lines of the edit are looked at
  // again, so typing in a large file costs no pass over it.
  void edit(std::string_view text, size_t start, size_t removed, size_t inserted);

 private:
  std::string_view text_;
  std::vector<size_t> starts_;
};

// Code units of `bytes` in the encoding.
size_t code_units(std::string_view bytes, Encoding encoding);
// The byte length of the longest prefix of `bytes` with at most `units` code units.
size_t bytes_for_units(std::string_view bytes, size_t units, Encoding encoding);

}  // namespace morlix::lsp
