#include "runtime/output.h"

namespace morlix::runtime {

bool Output::print(std::string_view text) {
  for (char c : text) {
    if (held() >= kLimit) return false;
    put(c);
  }
  return true;
}

void Output::print_notice(std::string_view text) {
  for (char c : text) {
    if (held() >= kLimit + kReserve) return;
    put(c);
  }
}

void Output::put(char c) {
  printed_ = true;
  newlines_ = c == '\n' ? newlines_ + 1 : 0;
  if (c == '\n') {
    done_ += line_;
    done_ += '\n';
    line_.clear();
    space_ = std::string::npos;
    column_ = 0;
    return;
  }
  line_ += c;
  ++column_;
  if (c == ' ') space_ = line_.size() - 1;
  if (width_ > 0 && column_ > width_ && c != ' ') {
    // Break at the last space of the undrained line; a word longer than the
    // width, or one begun before the last take, stays whole. What follows
    // that space holds none, so each byte is moved once: wrapping is linear.
    if (space_ != std::string::npos) {
      done_.append(line_, 0, space_);
      done_ += '\n';
      line_.erase(0, space_ + 1);
      space_ = std::string::npos;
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
  if (printed_ && newlines_ == 1 && held() < kLimit) put('\n');
}

void Output::input_ended() {
  printed_ = false;
  newlines_ = 1;
  done_ += line_;
  line_.clear();
  space_ = std::string::npos;
  column_ = 0;
}

std::string Output::take() {
  std::string text = std::move(done_);
  text += line_;
  done_.clear();
  line_.clear();
  space_ = std::string::npos;
  return text;
}

}  // namespace morlix::runtime
