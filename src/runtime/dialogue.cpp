#include "runtime/dialogue.h"

#include <algorithm>

#include "runtime/parser.h"

namespace morlix::runtime {

namespace {

// Words joined back into a command; a comma keeps to the word before it.
std::string join(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) {
    if (!s.empty() && w != ",") s += ' ';
    s += w;
  }
  return s;
}

// The words of `command` (commas kept) with those at positions first..last
// replaced by `with`; last = first - 1 inserts before first.
std::string replace(std::string_view command, int first, int last,
                    const std::vector<std::string>& with) {
  std::vector<std::string> out;
  int position = 0;
  bool done = false;
  for (const std::string& w : split_words(command)) {
    if (w != ",") ++position;
    if (!done && w != "," && position >= first) {
      out.insert(out.end(), with.begin(), with.end());
      done = true;
    }
    if (w == "," || position < first || position > last) out.push_back(w);
  }
  if (!done) out.insert(out.end(), with.begin(), with.end());
  return join(out);
}

bool own_command(const Game& game, std::string_view word,
                 std::initializer_list<const char*> names) {
  uint16_t w = game.lookup(word);
  if (w != 0 && game.word_type(w) == WT_VERB) return false;
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return word == n; });
}

// The answer's words but its articles and commas; "both of them" and "all
// of them" are "both" and "all".
std::vector<std::string> content_words(const Game& game, const std::vector<std::string>& words) {
  std::vector<std::string> content;
  for (const std::string& w : words)
    if (w != "," && game.word_type(game.lookup(w)) != WT_ARTICLE) content.push_back(w);
  if (content.size() == 3 && content[1] == "of" && content[2] == "them") content.resize(1);
  return content;
}

bool several_answer(const Game& game, const std::vector<std::string>& content) {
  return content.size() == 1 && (content[0] == "both" || content[0] == "all") &&
         object_noun(game, "both") != 0;
}

// "either", "any" (or "either one", "any one"): whichever the game chooses,
// where the game has the word for that; the word, else empty.
std::string any_answer(const Game& game, std::vector<std::string> content) {
  if (content.size() == 2 && content[1] == "one") content.resize(1);
  if (content.size() != 1 || (content[0] != "either" && content[0] != "any")) return "";
  return object_noun(game, content[0]) != 0 ? content[0] : "";
}

}  // namespace

bool is_again(const Game& game, std::string_view word) {
  return own_command(game, word, {"again", "g"});
}

bool is_oops(const Game& game, std::string_view word) {
  return own_command(game, word, {"oops"});
}

Question missing_question(const Game& game, const Command& parsed, const std::string& command) {
  Question q;
  q.command = command;
  if (parsed.missing == PHRASE_DOBJECT) {
    q.kind = Question::kMissingDirect;
    // After the verb's words typed together ("pick up"), before the rest.
    int last = parsed.verb_positions.front();
    for (size_t k = 1; k < parsed.verb_positions.size(); ++k)
      if (parsed.verb_positions[k] == last + 1) last = parsed.verb_positions[k];
    q.first = last + 1;
    q.last = last;
  } else {
    q.kind = Question::kMissingIndirect;
    if (!parsed.preposition_typed) q.preposition = game.spelling(parsed.missing_preposition);
  }
  return q;
}

Question which_question(const NounPhrase& phrase, const std::string& command) {
  Question q;
  q.kind = Question::kWhich;
  q.command = command;
  q.first = phrase.start;
  q.last = phrase.position;
  return q;
}

namespace {

// The verb as the question names it: as typed, but for the abbreviation
// "x", which is named "examine" when the action has that verb too ("What
// do you want to examine?").
std::string verb_named(const Game& game, const Command& parsed, const std::string& typed) {
  const GameAction* action = game.action(parsed.action);
  uint16_t examine = game.lookup("examine");
  if (typed != "x" || parsed.verb_positions.size() != 1 || !action || examine == 0) return typed;
  for (const auto& phrase : action->verb_phrases)
    if (phrase.size() == 1 && phrase[0] == examine) return "examine";
  return typed;
}

}  // namespace

std::string missing_question_text(const Game& game, const Command& parsed) {
  std::string text = "What do you want to";
  for (int p : parsed.verb_positions)
    if (const std::string* w = parsed.word(p)) {
      text += ' ';
      text += verb_named(game, parsed, *w);
    }
  if (parsed.missing == PHRASE_IOBJECT) {
    for (size_t d = 0; d < parsed.direct.size(); ++d) {
      text += d == 0 ? " " : " and ";
      const NounPhrase& p = parsed.direct[d];
      if (p.pronoun < 0) text += "the ";
      for (int k = p.start; k <= p.position; ++k) {
        const std::string* w = parsed.word(k);
        if (w && game.word_type(game.lookup(*w)) != WT_ARTICLE)
          text += *w + (k < p.position ? " " : "");
      }
      const std::string* last = parsed.word(p.position);
      if (p.noun == 0 && p.pronoun < 0 && last && *last != "one" && *last != "ones")
        text += " one";  // adjectives alone: "put the red one in"
    }
    std::string preposition = game.spelling(parsed.missing_preposition);
    if (!preposition.empty()) text += " " + preposition;
  }
  return text + "?";
}

bool starts_command(const Game& game, std::string_view line) {
  std::vector<std::string> words = split_words(line);
  auto first =
      std::find_if(words.begin(), words.end(), [](const std::string& w) { return w != ","; });
  if (first == words.end()) return true;
  if (*first == "undo" || is_again(game, *first) || is_oops(game, *first)) return true;
  // An order ("guard, wait") is a command too: a verb after a comma.
  for (auto w = first; w + 1 != words.end(); ++w)
    if (*w == "," && game.word_type(game.lookup(*(w + 1))) == WT_VERB) return true;
  return game.word_type(game.lookup(*first)) == WT_VERB;
}

std::string answered(const Game& game, const Question& q, std::string_view answer) {
  std::vector<std::string> words = split_words(answer);
  switch (q.kind) {
    case Question::kMissingDirect:
      // "What do you want to drop?" "both": all, as the verb takes it.
      if (several_answer(game, content_words(game, words)) && game_has_all(game)) words = {"all"};
      return replace(q.command, q.first, q.last, words);
    case Question::kMissingIndirect: {
      bool has_preposition =
          !words.empty() && game.word_type(game.lookup(words.front())) == WT_PREPOSITION;
      if (!has_preposition && !q.preposition.empty()) words.insert(words.begin(), q.preposition);
      return replace(q.command, 1 << 30, (1 << 30) - 1, words);
    }
    case Question::kWhich: {
      // "both", "all" (or "all of them"): every one of them, where the game has the word
      // "both" for that; the phrase asked about becomes "both" and its words. "either"
      // or "any": one of them, the game's choice ("either ball").
      std::vector<std::string> content = content_words(game, words);
      std::string any = any_answer(game, content);
      if (several_answer(game, content) || !any.empty()) {
        std::vector<std::string> phrase = {any.empty() ? "both" : any};
        int first = q.first, position = 0;
        std::vector<std::string> typed;
        for (const std::string& w : split_words(q.command))
          if (w != ",") typed.push_back(w);
        // The articles before the phrase go: "take the ball" + both = "take both ball".
        while (first > 1 && game.word_type(game.lookup(typed[size_t(first - 2)])) == WT_ARTICLE)
          --first;
        for (const std::string& w : typed)
          if (++position >= q.first && position <= q.last &&
              game.word_type(game.lookup(w)) != WT_ARTICLE)
            phrase.push_back(w);
        return replace(q.command, first, q.last, phrase);
      }
      // A noun in the answer names the object anew ("blue ball"), or names
      // the one asked about by adjectives alone ("the red one" and "ball":
      // "the red ball"); adjectives alone narrow the phrase asked about
      // ("blue", "the blue one").
      std::vector<std::string> kept;
      bool noun = false;
      for (const std::string& w : words) {
        uint16_t n = game.lookup(w);
        if ((w == "one" || w == "ones") && game.word_type(n) != WT_NOUN) continue;
        if (w == "," || game.word_type(n) == WT_ARTICLE) continue;
        noun |= game.word_type(n) == WT_NOUN || n == 0;
        kept.push_back(w);
      }
      std::vector<std::string> old, adjectives;
      bool asked_noun = false;
      int position = 0;
      for (const std::string& w : split_words(q.command)) {
        if (w == "," || ++position < q.first || position > q.last) continue;
        uint8_t type = game.word_type(game.lookup(w));
        if (type == WT_ARTICLE) continue;
        old.push_back(w);
        if (type == WT_ADJECTIVE) adjectives.push_back(w);
        asked_noun |= type == WT_NOUN;
      }
      if (!noun)
        kept.insert(kept.end(), old.begin(), old.end());
      else if (!asked_noun)
        kept.insert(kept.begin(), adjectives.begin(), adjectives.end());
      return replace(q.command, q.first, q.last, kept);
    }
    case Question::kNone:
      break;
  }
  return std::string(answer);
}

std::string corrected(std::string_view command, int position, std::string_view with) {
  return replace(command, position, position, split_words(with));
}

}  // namespace morlix::runtime
