/*
 * Turns a line the player typed into commands, and each command into an action number with object
 * numbers. split_commands cuts the line into single commands, and parse_command takes one of those
 * through split_words, a vocabulary lookup and a grammar match against the game's actions. Inside
 * it, tokens pass to read_parts, which calls read_noun_phrase for each object named, and only
 * after an action is chosen does resolve tie the phrases to objects. Failures come back as an
 * error kind with a 1-based word position, in which commas are not counted.
 */
#include "runtime/parser.h"

#include <algorithm>

namespace morlix::runtime {

// Sentence marks act as spaces here, while a comma becomes a word of its own, so "Take
// lamp,sword!" gives take / lamp / , / sword. Only A to Z are lowered; other bytes pass through
// unchanged.
std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    // Words past kMaxWords are dropped silently, and commas count towards that limit too. The word
    // is cleared either way, so a dropped one cannot run into the next.
    if (!word.empty() && words.size() < kMaxWords) words.push_back(word);
    word.clear();
  };
  for (char c : line.substr(0, kMaxLineLength)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.' || c == '!' || c == '?') {
      flush();
    } else if (c == ',') {
      flush();
      if (words.size() < kMaxWords) words.push_back(",");
    } else {
      word += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
  }
  flush();
  return words;
}

std::vector<std::string> split_commands(const Game& game, std::string_view line) {
  line = line.substr(0, kMaxLineLength);
  // A lookup of 0 means the game's vocabulary lacks the word. A game that defines "then" keeps it
  // as an ordinary word, and only periods split its lines.
  const bool then_separates = game.lookup("then") == 0;
  std::vector<std::string> commands;
  std::string current;
  auto flush = [&] {
    // Blank pieces are skipped, so ".." or a trailing period adds no empty command. Pieces keep
    // their outer spaces, which split_words drops later.
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) commands.push_back(current);
    current.clear();
  };
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '.') {
      flush();
      ++i;
      continue;
    }
    // "then" must stand as a whole word, or "strengthen" would be cut in two. OR-ing with 0x20
    // lowers an ASCII letter, so "THEN" matches as well. The size test comes before the letter
    // reads and keeps them inside the line.
    if (then_separates && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') &&
        line.size() - i >= 4 && (line[i] | 0x20) == 't' && (line[i + 1] | 0x20) == 'h' &&
        (line[i + 2] | 0x20) == 'e' && (line[i + 3] | 0x20) == 'n' &&
        (i + 4 == line.size() || line[i + 4] == ' ' || line[i + 4] == '\t' || line[i + 4] == '.' ||
         line[i + 4] == ',')) {
      flush();
      i += 4;
      continue;
    }
    current += c;
    ++i;
  }
  flush();
  return commands;
}

namespace {

// A comma keeps the defaults: word 0, unknown type and position 0. Code that reports an error at a
// comma therefore has to borrow the position of a neighbour.
struct Token {
  std::string text;
  uint16_t word = 0;  // 0 for a comma
  uint8_t type = WT_UNKNOWN;
  int position = 0;  // 1-based among the words, commas not counted
  bool comma() const { return text == ","; }
};

// Reads a noun phrase from tokens[i]; on success i is past its noun.
bool read_noun_phrase(const std::vector<Token>& t, size_t& i, NounPhrase& phrase, int& bad) {
  phrase = NounPhrase{};
  for (; i < t.size(); ++i) {
    const Token& k = t[i];
    if (k.type == WT_ARTICLE) continue;
    if (k.type == WT_ADJECTIVE) {
      // The start is the first adjective, or the noun if there is none; articles before it do not
      // count. In "the red lamp", start is 2 and position is 3.
      if (phrase.adjectives.empty()) phrase.start = k.position;
      phrase.adjectives.push_back(k.word);
      continue;
    }
    if (k.type == WT_NOUN) {
      phrase.noun = k.word;
      phrase.typed_noun = k.text;
      phrase.position = k.position;
      if (phrase.adjectives.empty()) phrase.start = k.position;
      ++i;
      return true;
    }
    // The blame falls on the word that cannot belong to a noun phrase, or on the word before it
    // when that token is a comma.
    bad = k.comma() ? (i > 0 ? t[i - 1].position : 0) : k.position;
    return false;
  }
  bad = t.empty() ? 0 : t.back().position;  // the phrase ran out before its noun
  return false;
}

struct Parts {
  std::vector<NounPhrase> direct;
  uint16_t preposition = 0;
  bool has_indirect = false;
  NounPhrase indirect;
};

// objects -> noun-phrase {(conjunction | ",") noun-phrase}, then an optional
// preposition and noun phrase, to the end of the tokens.
bool read_parts(const std::vector<Token>& t, size_t i, Parts& parts, int& bad) {
  // A preposition straight after the verb leaves the direct list empty, which is accepted here;
  // flags_fit decides later whether the action allows it.
  while (i < t.size() && t[i].type != WT_PREPOSITION) {
    NounPhrase p;
    if (!read_noun_phrase(t, i, p, bad)) return false;
    parts.direct.push_back(p);
    if (i < t.size() && (t[i].type == WT_CONJUNCTION || t[i].comma())) {
      ++i;
      // A separator promises another noun phrase, so "lamp and" and "lamp and in box" both fail.
      if (i == t.size() || t[i].type == WT_PREPOSITION) {
        bad = t[i - 1].position;
        return false;
      }
    } else if (i < t.size() && t[i].type != WT_PREPOSITION) {
      bad = t[i].position;
      return false;
    }
  }
  if (i < t.size()) {
    parts.preposition = t[i].word;
    ++i;
    if (!read_noun_phrase(t, i, parts.indirect, bad)) return false;
    parts.has_indirect = true;
    if (i < t.size()) {
      bad = t[i].comma() ? t[i - 1].position : t[i].position;
      return false;
    }
  }
  return true;
}

// A part that is required must be present, and one that is neither required nor optional must be
// absent.
bool flags_fit(const GameAction& a, uint8_t present) {
  for (uint8_t bit : {uint8_t(PHRASE_ACTOR), uint8_t(PHRASE_DOBJECT), uint8_t(PHRASE_IOBJECT)}) {
    bool here = present & bit;
    if (a.required & bit) {
      if (!here) return false;
    } else if (!(a.optional & bit) && here) {
      return false;
    }
  }
  return true;
}

// Every object whose nouns hold the phrase's noun and whose adjectives hold
// every adjective of it; the first one is chosen.
bool resolve(const Game& game, NounPhrase& phrase) {
  phrase.candidates = 0;
  phrase.object = 0;
  for (size_t n = 0; n < game.objects.size(); ++n) {
    const GameObject& o = game.objects[n];
    if (!o.defined() || std::find(o.nouns.begin(), o.nouns.end(), phrase.noun) == o.nouns.end())
      continue;
    bool all = std::all_of(phrase.adjectives.begin(), phrase.adjectives.end(), [&](uint16_t a) {
      return std::find(o.adjectives.begin(), o.adjectives.end(), a) != o.adjectives.end();
    });
    if (!all) continue;
    // Object numbers are 1-based, leaving 0 for no object. Counting goes on after the first match,
    // so a caller can tell from candidates that the phrase was ambiguous; that is not an error
    // here.
    if (phrase.candidates++ == 0) phrase.object = uint16_t(n + 1);
  }
  return phrase.candidates > 0;
}

}  // namespace

Command parse_command(const Game& game, std::string_view line) {
  Command command;
  std::vector<Token> tokens;
  for (std::string& w : split_words(line)) {
    Token t;
    t.text = w;
    if (w != ",") {
      command.words.push_back(w);
      t.position = int(command.words.size());
      t.word = game.lookup(w);
      t.type = game.word_type(t.word);
      // Only the first unknown word is reported, but the loop runs on so that command.words holds
      // the whole line.
      if (t.word == 0 && command.error == ParseError::kNone) {
        command.error = ParseError::kUnknownWord;
        command.error_position = t.position;
      }
    }
    tokens.push_back(std::move(t));
  }
  if (command.words.empty() || command.error != ParseError::kNone) return command;

  auto fail = [&](ParseError e, int position) {
    command.error = e;
    command.error_position = position;
    return command;
  };

  // "robot, go north": a noun phrase and a comma before the verb.
  size_t i = 0;
  if (tokens[0].type != WT_VERB) {
    auto comma =
        std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.comma(); });
    size_t j = 0;
    int bad = 0;
    NounPhrase actor;
    // The noun phrase must end exactly at the first comma. For "robot, go north" j stops at 1, the
    // comma's index, and the verb is looked for at 2. Otherwise i stays 0 and the first token is
    // reported as not being a verb.
    if (comma != tokens.end() && read_noun_phrase(tokens, j, actor, bad) &&
        j == size_t(comma - tokens.begin())) {
      command.has_actor = true;
      command.actor = actor;
      i = j + 1;
    }
  }
  if (i >= tokens.size()) return fail(ParseError::kNotUnderstood, 0);
  if (tokens[i].type != WT_VERB) return fail(ParseError::kNoVerb, tokens[i].position);
  int verb_position = tokens[i].position;

  // The verb phrases that match the words from the verb on, longest first.
  struct Candidate {
    size_t length;
    uint16_t action;
  };
  std::vector<Candidate> candidates;
  for (size_t a = 0; a < game.actions.size(); ++a) {
    for (const auto& phrase : game.actions[a].verb_phrases) {
      if (phrase.empty() || i + phrase.size() > tokens.size()) continue;
      bool match = true;
      for (size_t k = 0; k < phrase.size() && match; ++k)
        match = tokens[i + k].word == phrase[k] && !tokens[i + k].comma();
      if (match) candidates.push_back({phrase.size(), uint16_t(a + 1)});
    }
  }
  // If both "pick" and "pick up" are verb phrases, "pick up lamp" tries "pick up" first, with lamp
  // as direct object, before "pick" is tried with "up" left over. The stable sort keeps the game's
  // own action order among phrases of equal length.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) { return x.length > y.length; });

  ParseError error = candidates.empty() ? ParseError::kNoAction : ParseError::kNone;
  int error_position = verb_position;
  bool chosen = false;
  Parts parts;
  for (size_t c = 0; c < candidates.size() && !chosen; ++c) {
    Parts p;
    int bad = 0;
    if (!read_parts(tokens, i + candidates[c].length, p, bad)) {
      if (error == ParseError::kNone) {
        error = ParseError::kNotUnderstood;
        error_position = bad;
      }
      continue;
    }
    const GameAction& a = game.actions[candidates[c].action - 1];
    uint8_t present =
        uint8_t((command.has_actor ? PHRASE_ACTOR : 0) | (p.direct.empty() ? 0 : PHRASE_DOBJECT) |
                (p.has_indirect ? PHRASE_IOBJECT : 0));
    bool preposition_ok = p.preposition == 0 ||
                          std::find(a.prepositions.begin(), a.prepositions.end(), p.preposition) !=
                              a.prepositions.end();
    if (preposition_ok && flags_fit(a, present)) {
      chosen = true;
      command.action = candidates[c].action;
      parts = std::move(p);
    } else if (error == ParseError::kNone || error == ParseError::kNotUnderstood) {
      // Words that make a command for another action of the verb say more
      // than a reading of them that failed.
      error = ParseError::kNoAction;
      error_position = verb_position;
    }
  }
  // Each candidate that is turned down leaves an error set, and an empty list starts with one, so
  // error is never kNone here.
  if (!chosen) return fail(error, error_position);

  command.direct = std::move(parts.direct);
  command.preposition = parts.preposition;
  command.has_indirect = parts.has_indirect;
  command.indirect = std::move(parts.indirect);
  // Resolving waits until the grammar has settled, and fills in the phrases inside command. On
  // kNoObject the command returned still carries its action and the phrases resolved so far, so
  // callers must check error first.
  if (command.has_actor && !resolve(game, command.actor))
    return fail(ParseError::kNoObject, command.actor.position);
  for (NounPhrase& p : command.direct)
    if (!resolve(game, p)) return fail(ParseError::kNoObject, p.position);
  if (command.has_indirect && !resolve(game, command.indirect))
    return fail(ParseError::kNoObject, command.indirect.position);
  return command;
}

}  // namespace morlix::runtime
