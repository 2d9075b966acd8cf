// The text a game prints, collected until the front-end drains it, and
// optionally word-wrapped to a width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morlix::runtime {

class Output {
 public:
  // A width of 0 leaves lines as the game prints them.
  explicit Output(int width = 0) : width_(width) {}
  // A new width for the lines printed from now on (a resized terminal).
  void set_width(int width) { width_ = width; }

  // Appends text; '\n' ends a line. Returns false, and keeps nothing more,
  // once kLimit bytes wait undrained: runaway printing cannot grow memory.
  bool print(std::string_view text);
  // The interpreter's own text (a run-time error): kept past kLimit, within
  // kReserve more, so that the message saying why the game's text stopped
  // is never itself cut off.
  void print_notice(std::string_view text);
  void newline() { print("\n"); }
  // Starts a new line unless the output is already at the start of one.
  void fresh_line();
  // Everything printed since the last take, the unfinished line included.
  std::string take();
  bool at_line_start() const { return column_ == 0; }
  // The player's line of input ended the line on the screen: what follows
  // starts at the left margin.
  void input_ended();
  // The turn's text is over and the next prompt follows: text printed since
  // the input ended that ends its last line gets one empty line after it.
  void end_turn();

  static constexpr size_t kLimit = 1 << 20;
  static constexpr size_t kReserve = 64 << 10;

 private:
  void put(char c);
  size_t held() const { return done_.size() + line_.size(); }

  int width_;
  std::string done_;  // text no break can reach any more
  std::string line_;  // the current line's undrained text, where a break may still go
  size_t space_ = std::string::npos;  // the last space in line_: no search per byte
  int column_ = 0;                    // length of the current line, drained part included
  bool printed_ = false;              // anything since the input ended
  int newlines_ = 0;                  // how many line ends the text printed so far ends with
};

}  // namespace morlix::runtime
