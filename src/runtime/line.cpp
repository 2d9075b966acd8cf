/*
 * Cuts a typed line into pieces and groups them into words or commands. scan does the cutting for
 * the three public functions and keeps each piece's place in the line, so that they can hand back
 * parts of the original text. cut_line applies the byte and word limits, split_commands finds
 * where one command ends by asking the game for word types, and split_words gives the lower-case
 * words of a line.
 */
#include "runtime/line.h"

#include <algorithm>

namespace morlix::runtime {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool sentence_mark(char c) {
  return c == '.' || c == '!' || c == '?';
}

// A word, a comma or a full stop of a line, where it stands in the line.
struct Piece {
  enum Kind { kWord, kComma, kStop } kind;
  size_t begin, end;
};

// '!' and '?' end a word but leave no piece, so they never separate commands; '.' does, as a
// kStop. The word branch takes at least one byte, which keeps the loop moving.
std::vector<Piece> scan(std::string_view line) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (blank(c) || c == '!' || c == '?') {
      ++i;
    } else if (c == ',' || c == '.') {
      pieces.push_back({c == ',' ? Piece::kComma : Piece::kStop, i, i + 1});
      ++i;
    } else {
      size_t b = i;
      while (i < line.size() && !blank(line[i]) && !sentence_mark(line[i]) && line[i] != ',')
        ++i;
      pieces.push_back({Piece::kWord, b, i});
    }
  }
  return pieces;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

}  // namespace

std::string_view cut_line(std::string_view line) {
  line = line.substr(0, kMaxLineLength);
  size_t words = 0;
  for (const Piece& p : scan(line))
    if (p.kind != Piece::kStop && ++words == kMaxWords) return line.substr(0, p.end);
  return line;
}

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  for (const Piece& p : scan(line.substr(0, kMaxLineLength))) {
    if (p.kind == Piece::kStop) continue;
    if (words.size() == kMaxWords) break;
    words.push_back(p.kind == Piece::kComma ? "," : lower(line.substr(p.begin, p.end - p.begin)));
  }
  return words;
}

std::vector<std::string> split_commands(const Game& game, std::string_view line) {
  line = line.substr(0, kMaxLineLength);
  // A game that has "then" in its vocabulary gets it as an ordinary word.
  const bool then_separates = game.lookup("then") == 0;
  std::vector<Piece> pieces = scan(line);
  std::vector<std::string> commands;
  size_t start = 0;
  bool starts_with_verb = false, seen_word = false;
  // Ends the command at `end` and begins the next at `next`, which skips the separator between
  // them. Stretches of blanks alone are dropped: "n. e." gives "n" and " e", and nothing for the
  // empty rest.
  auto cut = [&](size_t end, size_t next) {
    std::string_view c = line.substr(start, end - start);
    if (std::any_of(c.begin(), c.end(), [](char ch) { return !blank(ch); }))
      commands.push_back(std::string(c));
    start = next;
    seen_word = false;
  };
  auto type_of = [&](const Piece& p) {
    return game.word_type(game.lookup(line.substr(p.begin, p.end - p.begin)));
  };
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.kind == Piece::kStop) {
      cut(p.begin, p.end);
      continue;
    }
    // Looks one piece ahead. In "take key and lamp" no verb follows "and", so the command goes on.
    bool verb_follows = k + 1 < pieces.size() && pieces[k + 1].kind == Piece::kWord &&
                        type_of(pieces[k + 1]) == WT_VERB;
    if (p.kind == Piece::kComma) {
      // "n, e" is two commands; "robot, go north" is an order.
      if (verb_follows && seen_word && starts_with_verb) cut(p.begin, p.end);
      continue;
    }
    std::string word = lower(line.substr(p.begin, p.end - p.begin));
    if (then_separates && word == "then") {
      cut(p.begin, p.end);
      continue;
    }
    if (seen_word && verb_follows && type_of(p) == WT_CONJUNCTION) {
      cut(p.begin, p.end);
      continue;
    }
    // Judged at a command's first word only; the comma rule above uses it to tell a command from
    // an address to an actor.
    if (!seen_word) starts_with_verb = type_of(p) == WT_VERB;
    seen_word = true;
  }
  cut(line.size(), line.size());
  return commands;
}

}  // namespace morlix::runtime
