#include "frontend/collector.h"

#include <algorithm>
#include <cstring>

namespace morlix::frontend {

Collector::Collector(SourceFiles& files) : source_(files) {}

int Collector::file_index(const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i] == name) return static_cast<int>(i);
  files.push_back(name);
  return static_cast<int>(files.size()) - 1;
}

int Collector::subject() const {
  return pending_token_ >= 0 ? pending_token_ : static_cast<int>(tokens.size()) - 1;
}

void Collector::first_token() {
  file_stack_.push_back(file_index(source_.current()));
  // Room for the main file's records at once: a token takes some twelve
  // bytes of source, its text fewer; a name is used every hundred bytes or
  // so. (Growing these as they filled copied them over and over, into
  // fresh pages each time.)
  if (const std::string* main = text_of(file_stack_.back())) {
    tokens.reserve(main->size() / 8);
    texts_.resize(std::max(texts_.size(), main->size() / 2));
    uses.reserve(main->size() / 64);
    definitions.reserve(main->size() / 128);
    lines.reserve(main->size() / 32);
  }
}

void Collector::token(const TokenEvent& event) {
  pending_token_ = -1;
  if (file_stack_.empty()) [[unlikely]]
    first_token();
  // A parenthesis's text is kept once; the others' are copied.
  uint32_t text_at = event.kind == TOKEN_OPEN ? 0 : 1;
  const std::string_view text = event.text.substr(0, UINT8_MAX);
  if (event.kind != TOKEN_OPEN && event.kind != TOKEN_CLOSE) {
    // texts_ is as long as the room made; texts_used_ of it is taken.
    if (texts_used_ + text.size() > texts_.size()) [[unlikely]]
      texts_.resize(2 * texts_.size() + text.size());
    text_at = static_cast<uint32_t>(texts_used_);
    // (The end of the input has no text, and no pointer to it.)
    if (!text.empty()) std::memcpy(texts_.data() + texts_used_, text.data(), text.size());
    texts_used_ += text.size();
  }
  const int file = file_stack_.back();
  tokens.push_back(RawToken{text_at, event.kind, static_cast<uint8_t>(text.size()),
                            event.terminated, event.value, file, event.line, event.column,
                            event.end_line, event.end_column});
  if (!joined_.empty() || string_file_ >= 0) [[unlikely]]
    place_unusual(event);
}

// A token read from a line that include files without a final newline
// began, or a string that began in another file than the one it ended in.
void Collector::place_unusual(const TokenEvent& event) {
  RawToken& t = tokens.back();
  // (A string begun on an earlier line is placed below.)
  const bool begun_before =
      event.kind == TOKEN_STRING && string_file_ >= 0 && string_file_ != t.file;
  if (!joined_.empty() && !begun_before) {
    if (event.line == joined_line_)
      place_joined(t);
    else
      joined_.clear();
  }
  if (begun_before) {
    // A string that ran on past the end of its include file: unterminated
    // there, whatever closed it later.
    t.file = string_file_;
    t.end_line = t.line;
    t.end_column = t.column + 1;
    t.terminated = false;
  }
  string_file_ = -1;
}

void Collector::string_started() {
  if (file_stack_.empty()) file_stack_.push_back(file_index(source_.current()));
  string_file_ = file_stack_.back();
}

void Collector::include_entered(std::string_view name, int directive_line) {
  joined_.clear();
  if (file_stack_.empty()) file_stack_.push_back(file_index(source_.current()));
  const int from = file_stack_.back();
  source_.entered(source_.last_found());
  const int file = file_index(source_.last_found());
  includes.push_back(RawInclude{source_.last_found(), std::string(name), from, directive_line});
  file_stack_.push_back(file);
}

void Collector::line_joined(int from, int to, int line, int continued_line) {
  if (from == 0) joined_.clear();
  joined_.push_back(Piece{from, to, file_stack_.empty() ? 0 : file_stack_.back(), line});
  joined_line_ = continued_line;
}

void Collector::place_joined(RawToken& t) const {
  const int start = t.column - 1;
  const bool one_line = t.end_line == t.line;
  for (const Piece& piece : joined_) {
    if (start >= piece.to) continue;
    t.file = piece.file;
    t.line = piece.line;
    t.column = start - piece.from + 1;
    if (one_line && t.end_column - 1 <= piece.to) {
      t.end_line = t.line;
      t.end_column -= piece.from;
    } else if (t.kind == TOKEN_STRING) {
      // Not closed before its file ended: unterminated there, whatever
      // closed it later.
      t.end_line = t.line;
      t.end_column = t.column + 1;
      t.terminated = false;
    } else {
      t.end_line = t.line;
      t.end_column = piece.to - piece.from + 1;
    }
    return;
  }
  // From the file reading returned to, after the pieces.
  const int offset = joined_.back().to;
  t.column -= offset;
  if (one_line) t.end_column -= offset;
}

void Collector::include_left() {
  source_.left();
  if (file_stack_.size() > 1) file_stack_.pop_back();
}

namespace {

RawError raw_error(const Message& m) {
  RawError e;
  e.kind = m.kind;
  e.wanted_token = m.token;
  e.name = std::string(m.name);
  e.had_type = m.had;
  e.wanted_type = m.wanted;
  return e;
}

}  // namespace

std::string RawError::text() const {
  Message m(kind, wanted_token);
  m.name = name;
  m.had = had_type;
  m.wanted = wanted_type;
  return message_text(m);
}

void Collector::error(const Message& message, bool located, int line, int column) {
  RawError e = raw_error(message);
  e.located = located;
  e.token = located ? subject() : -1;
  e.file = file_stack_.empty() ? 0 : file_stack_.back();
  e.line = line;
  e.column = column;
  errors.push_back(std::move(e));
}

void Collector::fatal_reached(const Message& message, int line) {
  if (fatal_seen) return;
  fatal_seen = true;
  fatal_error = raw_error(message);
  fatal_error.located = true;
  fatal_error.token = static_cast<int>(tokens.size()) - 1;
  fatal_error.file = file_stack_.empty() ? 0 : file_stack_.back();
  fatal_error.line = line;
  fatal_error.column = 1;
}

void Collector::property_dropped(uint16_t property) {
  drops.push_back(Drop{property, last_subject_ >= 0 ? last_subject_ : subject(), current_object_});
}

void Collector::constant_value(int16_t value) {
  if (!definitions.empty()) definitions.back().value = value;
}

void Collector::defined(NameKind kind, std::string_view name, int number, bool own, int detail) {
  RawDefinition d;
  d.kind = kind;
  d.name = std::string(name);
  d.number = number;
  d.own = own;
  d.detail = detail;
  d.token = subject();
  if (kind == NameKind::kMethod) {
    d.owner = current_object_;
    last_subject_ = d.token;
  }
  definitions.push_back(std::move(d));
  const int index = static_cast<int>(definitions.size()) - 1;
  if (kind == NameKind::kObject) {
    current_object_ = index;
    // Properties inherited past the limit are the class's doing.
    last_subject_ = detail != 0 && !uses.empty() && uses.back().context == UseContext::kClass
                        ? uses.back().token
                        : -1;
  }
  if (kind == NameKind::kAction || kind == NameKind::kFunction || kind == NameKind::kMethod ||
      kind == NameKind::kHandler)
    current_routine_ = index;
}

void Collector::used(UseContext context, std::string_view name, NameKind kind, int number,
                     bool created) {
  uses.push_back(RawUse{context, std::string(name), kind, number, created, subject()});
  const int index = static_cast<int>(uses.size()) - 1;
  if (context == UseContext::kProperty) {
    last_subject_ = uses.back().token;
    if (current_object_ >= 0) definitions[current_object_].properties.push_back(index);
  } else if (context == UseContext::kClass) {
    last_subject_ = uses.back().token;
  }
}

void Collector::routine_started(uint16_t code_offset) {
  if (current_routine_ >= 0) definitions[current_routine_].code_start = code_offset;
}

void Collector::routine_ended(uint16_t code_offset) {
  if (current_routine_ >= 0) definitions[current_routine_].code_end = code_offset;
  // An object's methods end inside the object; its later clauses are its own.
  current_routine_ = -1;
}

void Collector::expression_started(uint16_t code_offset) {
  lines.push_back(Line{code_offset, static_cast<int>(tokens.size()) - 1});
}

void Collector::definition_ended() {
  current_object_ = -1;
  current_routine_ = -1;
  last_subject_ = -1;
}

}  // namespace morlix::frontend
