#include "runtime/output.h"

namespace morlix::runtime {

bool Output::print(std::string_view text) {
  for (char c : text) {
    if (done_.size() + line_.size() >= kLimit) return false;
    put(c);
  }
  return true;
}

void Output::put(char c) {
  printed_ = true;
  newlines_ = c == '\n' ? newlines_ + 1 : 0;
  if (c == '\n') {
    done_ += line_;
    done_ += '\n';
    line_.clear();
    column_ = 0;
    return;
  }
  line_ += c;
  ++column_;
  if (width_ > 0 && column_ > width_ && c != ' ') {
    // Break at the last space of the undrained line; a word longer than the
    // width, or one begun before the last take, stays whole.
    size_t space = line_.rfind(' ');
    if (space != std::string::npos) {
      done_.append(line_, 0, space);
      done_ += '\n';
      line_.erase(0, space + 1);
      column_ = int(line_.size());
    }
  }
}

void Output::fresh_line() {
  if (column_ != 0) put('\n');
}

void Output::end_turn() {
  // Text left in the middle of a line stays so: the game meant the prompt
  // to follow it.
  if (printed_ && newlines_ == 1 && done_.size() + line_.size() < kLimit) put('\n');
}

void Output::input_ended() {
  printed_ = false;
  newlines_ = 1;
  done_ += line_;
  line_.clear();
  column_ = 0;
}

std::string Output::take() {
  std::string text = std::move(done_);
  text += line_;
  done_.clear();
  line_.clear();
  return text;
}

}  // namespace morlix::runtime
