// What the compiler told the frontend while it compiled: the raw events of
// source/observer.h, each tied to the token it is about, with the file every
// token came from. The analysis (analysis.h) turns them into diagnostics and
// symbols once the compilation has ended.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/source_files.h"
#include "source/observer.h"
#include "source/token_log.h"
#include "source/tokenizer.h"
#include "symbols/name_hash.h"

namespace morlix::frontend {

// A token as the collector kept it (source/token_log.h): its file is an index
// into Collector::files.
using RawToken = LoggedToken;

// A message of the compiler, by its identity (source/messages.h).
struct RawError {
  MessageKind kind = MessageKind::kUnknownStatement;
  TokenKind wanted_token{};               // kExpectingToken
  std::string name;                       // the name it gives, if any
  uint8_t had_type = 0, wanted_type = 0;  // kAmbiguousWordType
  bool located = false;
  int token = -1;  // the token it is about, -1 for none
  int file = 0;
  int line = 0, column = 0;  // where the compiler's caret stood
  // What morlixc prints for it.
  std::string text() const;
};

// Names are views of texts the collector keeps (most are the text of the
// token they are about): a large game has thousands of them.
struct RawDefinition {
  NameKind kind = NameKind::kObject;
  std::string_view name;
  int number = 0;
  bool own = false;
  int detail = 0;
  int token = -1;
  int16_t value = 0;  // a constant's
  uint16_t code_start = 0, code_end = 0;
  int owner = -1;  // a method's object: index into definitions
  // An object's properties: [properties_from, properties_to) of
  // Collector::property_uses (Collector::properties gives them).
  int properties_from = 0, properties_to = 0;
};

struct RawUse {
  std::string_view name;
  UseContext context;
  NameKind kind;
  bool created;
  int number;
  int token;
};

struct RawInclude {
  std::string file;
  std::string name;
  int from_file;
  int line;
};

class Collector final : public CompileObserver {
 public:
  explicit Collector(SourceFiles& files);
  // It hands the tokenizer a pointer to its own token log: not copied.
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  void token(const TokenEvent& event) override;
  void string_started() override;
  void include_entered(std::string_view name, int directive_line) override;
  void include_left() override;
  void line_joined(int from, int to, int line, int continued_line) override;
  void error(const Message& message, bool located, int line, int column) override;
  void fatal_reached(const Message& message, int line) override;
  void property_dropped(uint16_t property) override;
  void name_token(uint32_t token) override {
    pending_token_ = static_cast<int>(token) - 1;
    pending_at_ = tokens.size();
  }
  void constant_value(int16_t value) override;
  void defined(NameKind kind, std::string_view name, int number, bool own, int detail) override;
  void used(UseContext context, std::string_view name, NameKind kind, int number,
            bool created) override;
  void routine_started(uint16_t code_offset) override;
  void routine_ended(uint16_t code_offset) override;
  void expression_started(uint16_t code_offset) override;
  void definition_ended() override;
  void statistics(const CompileStatistics& figures) override { statistics_seen = figures; }

  int file_index(const std::string& name);
  // The text of files[file] as read, or null.
  const std::string* text_of(int file) const {
    if (file < 0 || file >= static_cast<int>(files.size())) return nullptr;
    auto it = source_.texts().find(files[file]);
    return it == source_.texts().end() ? nullptr : &it->second;
  }
  // A token's text, as the tokenizer gave it.
  std::string_view text(const RawToken& t) const { return t.text; }
  std::string_view text(int token) const { return tokens.text(token); }
  // An object's properties, as indexes into uses.
  std::span<const int> properties(const RawDefinition& d) const {
    return std::span<const int>(property_uses)
        .subspan(d.properties_from, d.properties_to - d.properties_from);
  }
  // The files read, and why one could not be.
  const SourceFiles& source() const { return source_; }

  std::vector<std::string> files;  // [0] is the main file
  TokenLog tokens;
  std::vector<RawError> errors;
  std::vector<RawDefinition> definitions;
  std::vector<RawUse> uses;
  std::vector<int> property_uses;  // the objects' properties, one run each
  std::vector<RawInclude> includes;
  struct Line {
    uint16_t code_offset;
    int token;
  };
  std::vector<Line> lines;
  struct Drop {
    uint16_t property;
    int token;   // the property, method or class that did not fit
    int object;  // index into definitions
  };
  std::vector<Drop> drops;
  bool fatal_seen = false;
  RawError fatal_error;  // the first, when fatal_seen
  std::optional<CompileStatistics> statistics_seen;

 private:
  // The token an event is about: the one named by name_token (until the
  // next token is read), else the last.
  int subject() const {
    return pending_token_ >= 0 && pending_at_ == tokens.size()
               ? pending_token_
               : static_cast<int>(tokens.size()) - 1;
  }
  // A name to keep: the text of its token, when it is that.
  std::string_view keep_name(std::string_view name, int token) {
    if (token >= 0) {
      const std::string_view own = tokens.text(token);
      if (same_name(own, name)) return own;
    }
    return tokens.keep(name);
  }
  // Room for the records of the main file, made at the first event (the
  // file has been read by then).
  void ready() {
    if (!room_made_) [[unlikely]]
      make_room();
  }
  void make_room();
  // Whether a string has begun and its token is still to come.
  bool string_pending() const { return string_file_ >= 0 && string_at_ == tokens.size(); }
  // The tokenizer reports each token to token() while one may need placing
  // by hand: on a joined line, or a string that runs on past its file.
  void watch_tokens() { token_log_ = joined_.empty() && !string_crossed_ ? &tokens : nullptr; }

  SourceFiles& source_;
  std::vector<int> file_stack_;
  int pending_token_ = -1;
  size_t pending_at_ = 0;  // the number of tokens read when pending_token_ was named
  bool room_made_ = false;
  int string_file_ = -1;         // where the string being read began
  size_t string_at_ = 0;         // the index its token will have
  bool string_crossed_ = false;  // it has run on past the end of that file
  // A line that began in include files which ended without a newline: the
  // bytes each of them gave it, and the line number its tokens carry.
  struct Piece {
    int from, to;  // bytes of the line, from 0
    int file, line;
  };
  std::vector<Piece> joined_;
  int joined_line_ = 0;
  // A token read from a joined line placed where its text is.
  void place_joined(RawToken& t) const;
  void place_unusual(RawToken& t);
  int current_object_ = -1;  // definitions index while an object's clauses are read
  int current_routine_ = -1;
  int last_subject_ = -1;  // the property, method or class use last read in an object
};

}  // namespace morlix::frontend
