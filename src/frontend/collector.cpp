#include "frontend/collector.h"

#include <algorithm>
#include <cstring>

namespace morlix::frontend {

Collector::Collector(SourceFiles& files) : source_(files) {
  file_stack_.push_back(file_index(source_.current()));
  tokens.set_file(file_stack_.back());
  watch_tokens();
}

int Collector::file_index(const std::string& name) {
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i] == name) return static_cast<int>(i);
  files.push_back(name);
  return static_cast<int>(files.size()) - 1;
}

void Collector::make_room() {
  room_made_ = true;
  // Room for the main file's records at once: a token takes some twelve
  // bytes of source, its text fewer; a name is used every fifty bytes or
  // so. Room made is only touched as it is written, so it is made large:
  // growing these as they filled copied them over and over, into fresh
  // pages each time.
  if (const std::string* main = text_of(file_stack_.front())) {
    tokens.reserve(main->size() / 6, main->size() / 2);
    uses.reserve(main->size() / 32);
    definitions.reserve(main->size() / 64);
    lines.reserve(main->size() / 16);
  }
}

// Reported while the tokenizer is not given the log (see watch_tokens), and
// for a token the log cannot take from it.
void Collector::token(const TokenEvent& event) {
  ready();
  // (Only a string's value is kept: a number's is in its text.)
  RawToken t{
      event.kind,         event.terminated, event.kind == TOKEN_STRING ? event.value : int16_t{0},
      file_stack_.back(), event.line,       event.column,
      event.end_line,     event.end_column, event.text.substr(0, UINT8_MAX)};
  if (!joined_.empty() || string_pending()) place_unusual(t);
  tokens.add(t);
  string_crossed_ = false;
  watch_tokens();
}

// A token read from a line that include files without a final newline
// began, or a string that began in another file than the one it ended in.
void Collector::place_unusual(RawToken& t) {
  // (A string begun on an earlier line is placed below.)
  const bool begun_before = t.kind == TOKEN_STRING && string_pending() && string_file_ != t.file;
  if (!joined_.empty() && !begun_before) {
    if (t.line == joined_line_)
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
  ready();
  string_file_ = file_stack_.back();
  string_at_ = tokens.size();
}

void Collector::include_entered(std::string_view name, int directive_line) {
  ready();
  joined_.clear();
  const int from = file_stack_.back();
  source_.entered(source_.last_found());
  const int file = file_index(source_.last_found());
  includes.push_back(RawInclude{source_.last_found(), std::string(name), from, directive_line});
  file_stack_.push_back(file);
  tokens.set_file(file);
  if (string_pending()) string_crossed_ = true;
  watch_tokens();
}

void Collector::line_joined(int from, int to, int line, int continued_line) {
  if (from == 0) joined_.clear();
  joined_.push_back(Piece{from, to, file_stack_.back(), line});
  joined_line_ = continued_line;
  watch_tokens();
}

// With pieces [0,4) and [4,10), a token at columns 7 to 9 starts at byte 6, so it skips the first
// piece and becomes columns 3 to 5 of the second. Bytes count from 0, columns from 1.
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
      // Any other token is cut at the end of its piece: for [4,10) the end column is 7, just past
      // the sixth byte.
      t.end_column = piece.to - piece.from + 1;
    }
    return;
  }
  // From the file reading returned to, after the pieces.
  const int offset = joined_.back().to;
  t.column -= offset;
  // A token ending on a later line keeps its end column, since that line was not joined.
  if (one_line) t.end_column -= offset;
}

void Collector::include_left() {
  source_.left();
  if (file_stack_.size() > 1) file_stack_.pop_back();
  tokens.set_file(file_stack_.back());
  // A string read on into another file is placed by hand.
  if (string_pending()) string_crossed_ = true;
  watch_tokens();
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
  e.file = file_stack_.back();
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
  fatal_error.file = file_stack_.back();
  fatal_error.line = line;
  fatal_error.column = 1;
}

void Collector::property_dropped(uint16_t property) {
  // The object's last property, method or class use is preferred, since reading may have moved
  // past it.
  drops.push_back(Drop{property, last_subject_ >= 0 ? last_subject_ : subject(), current_object_});
}

void Collector::constant_value(int16_t value) {
  if (!definitions.empty()) definitions.back().value = value;
}

void Collector::defined(NameKind kind, std::string_view name, int number, bool own, int detail) {
  ready();
  RawDefinition d;
  d.kind = kind;
  d.token = subject();
  d.name = keep_name(name, d.token);
  d.number = number;
  d.own = own;
  d.detail = detail;
  if (kind == NameKind::kMethod) {
    d.owner = current_object_;
    last_subject_ = d.token;
  }
  definitions.push_back(std::move(d));
  const int index = static_cast<int>(definitions.size()) - 1;
  if (kind == NameKind::kObject) {
    current_object_ = index;
    definitions.back().properties_from = definitions.back().properties_to =
        static_cast<int>(property_uses.size());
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
  ready();
  const int token = subject();
  uses.push_back(RawUse{keep_name(name, token), context, kind, created, number, token});
  if (context == UseContext::kProperty) {
    last_subject_ = token;
    if (current_object_ >= 0) {
      // An object's clauses are read before the next object's: its
      // properties are one run of property_uses.
      property_uses.push_back(static_cast<int>(uses.size()) - 1);
      definitions[current_object_].properties_to = static_cast<int>(property_uses.size());
    }
  } else if (context == UseContext::kClass) {
    last_subject_ = token;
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
  ready();
  lines.push_back(Line{code_offset, static_cast<int>(tokens.size()) - 1});
}

void Collector::definition_ended() {
  // Without this reset, later property uses and drops would be credited to the finished object.
  current_object_ = -1;
  current_routine_ = -1;
  last_subject_ = -1;
}

}  // namespace morlix::frontend
