// The source reader: turns the source file and the files it includes into one
// stream of characters, a whole line at a time, so that every diagnostic can
// echo the line being read with a caret under the reading position.
//
// A stored line holds its characters, its own newline if it had one, and one
// more newline added here. A line whose first byte is "@" is an include
// directive: the file it names is read in its place. Include files nest, up to
// kMaxOpenIncludes at once, each level restoring its own line number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/input_file.h"
#include "source/observer.h"

namespace morlix {

class FileSystem;

// Enough for any sensible nesting, and it stops a file that includes itself.
inline constexpr size_t kMaxOpenIncludes = 16;

inline constexpr int kEndOfInput = -1;

// Space and the control characters 9 to 13.
inline bool is_whitespace(int c) {
  return c == ' ' || (c >= 9 && c <= 13);
}

class SourceReader {
 public:
  SourceReader(Console& console, FileSystem& files) : console_(console), files_(files) {}

  // Told of every include file entered and left, and of the reader's fatal
  // errors (see observer.h).
  void set_observer(CompileObserver* observer) { observer_ = observer; }

  // Empties the line and the character push-back and forgets every file.
  void reset_reader();
  // Makes the opened source file the stream being read.
  void set_input(std::unique_ptr<InputFile> source);
  // The files no include may be: the data file being written, and the file
  // standard output goes to (a compilation would read its own messages
  // back, for ever). Fatal, naming the include.
  void refuse_includes_of(std::optional<FileId> data_file, std::optional<FileId> console_file) {
    data_file_ = data_file;
    console_file_ = console_file;
  }
  // Closes whatever is being read, include files and the source file alike.
  void close_input() { open_files_.clear(); }

  // The next character of the source text (0..255), or -1 at end of input,
  // for ever once it has been reached.
  int next_char() {
    if (pushed_back_char_ != kEmpty) {
      int c = pushed_back_char_;
      pushed_back_char_ = kEmpty;
      return c;
    }
    if (read_position_ < line_.size()) return static_cast<uint8_t>(line_[read_position_++]);
    return next_char_from_new_line();
  }
  // Gives back the one character that ended an atom, end of input included.
  void push_back_char(int c) { pushed_back_char_ = c; }
  // The characters of the current line not yet handed out, so that the
  // tokenizer can take a run of them in one step; empty while a character is
  // given back. Every stored line ends with a newline, so a run of
  // characters that are not whitespace always ends inside its line.
  std::string_view unread() const {
    if (pushed_back_char_ != kEmpty) return {};
    return std::string_view(line_).substr(read_position_);
  }
  // Hands out the first n characters of unread() at once.
  void skip(size_t n) { read_position_ += n; }
  // The first character that is not whitespace, or -1.
  int skip_whitespace();
  // Takes characters up to and including the next newline, or to the end.
  void skip_rest_of_line();

  // What a located diagnostic shows.
  std::string_view line_buffer() const { return line_; }
  size_t read_position() const { return read_position_; }
  int64_t line_number() const { return line_number_; }

 private:
  static constexpr int kEmpty = -2;

  struct OpenFile {
    std::unique_ptr<InputFile> file;
    std::string name;               // of an include file, for "[ end of %s ]"
    int64_t saved_line_number = 0;  // of the directive that opened it
    bool ended = false;             // once ended (its end or Ctrl-Z) never read again
    // How deep it is nested: 0 for the source file. A directive on a last
    // line without a newline is completed after its file has been closed,
    // but nests inside that file all the same.
    size_t depth = 0;
  };

  int next_char_from_new_line();
  // Reads one raw line into line_; true when the source file ended it.
  bool read_line();
  int read_raw_char();
  // Opens the include file named by a directive line that began in a file
  // nested `depth` deep.
  void open_include(std::string name, size_t depth);

  // fatal_error, told to the observer first.
  [[noreturn]] void fail(const Message& message);

  Console& console_;
  FileSystem& files_;
  CompileObserver* observer_ = nullptr;
  std::vector<OpenFile> open_files_;  // [0] is the source file
  std::string line_;
  size_t read_position_ = 0;
  size_t first_nonblank_ = 0;  // the line's bytes before it are whitespace
  size_t joined_at_ = 0;       // the line's bytes before it came from include files now ended
  // The depth of the file the line's first byte came from: a directive nests
  // inside that file, even when the file ends before the line does.
  size_t line_depth_ = 0;
  // 64 bits: no input a machine can feed the reader has 2^63 lines.
  int64_t line_number_ = 0;
  bool end_of_input_ = false;
  int pushed_back_char_ = kEmpty;
  std::optional<FileId> data_file_;
  std::optional<FileId> console_file_;
};

}  // namespace morlix
