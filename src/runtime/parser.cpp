#include "runtime/parser.h"

#include <algorithm>
#include <array>

namespace morlix::runtime {

namespace {

constexpr std::array<std::string_view, 4> kPronouns = {"it", "them", "him", "her"};

}  // namespace

uint16_t object_noun(const Game& game, std::string_view spelling) {
  uint16_t word = game.lookup(spelling);
  if (word == 0 || game.word_type(word) != WT_NOUN) return 0;
  bool held = std::any_of(game.objects.begin(), game.objects.end(), [&](const GameObject& o) {
    return o.defined() && std::find(o.nouns.begin(), o.nouns.end(), word) != o.nouns.end();
  });
  return held ? word : 0;
}

bool game_has_all(const Game& game) {
  return object_noun(game, "all") != 0;
}

namespace {

struct Token {
  // kOne: "one" or "ones" after an adjective, standing for a noun ("the
  // red one"), when the game lacks the word.
  enum Kind { kWord, kComma, kExcept, kPronoun, kOne } kind = kWord;
  std::string text;
  uint16_t word = 0;
  uint8_t type = WT_UNKNOWN;
  int position = 0;  // 1-based among the words, commas not counted
  int pronoun = -1;
  bool plural = false;  // a plural the game lacks, read as its noun ("balls")
  bool comma() const { return kind == kComma; }
  bool unknown() const { return kind == kWord && word == 0; }
  bool preposition() const { return kind == kWord && type == WT_PREPOSITION; }
  bool joins() const { return comma() || (kind == kWord && type == WT_CONJUNCTION); }
};

// Reads a noun phrase from t[i]; on success i is past its noun. With
// `unknown_nouns`, a run of words the game does not know ends the phrase as
// its noun: a phrase that names nothing. Adjectives may end the phrase
// without a noun, or with "one" or "ones" for it: noun 0, a phrase that
// names what has them ("take the red one", "all the balls but blue").
bool read_noun_phrase(const std::vector<Token>& t, size_t& i, size_t end, NounPhrase& phrase,
                      int& bad, bool unknown_nouns = false) {
  phrase = NounPhrase{};
  for (; i < end; ++i) {
    const Token& k = t[i];
    if (!phrase.adjectives.empty() &&
        (k.kind == Token::kOne || k.kind == Token::kExcept || k.joins() || k.preposition())) {
      phrase.position = k.kind == Token::kOne ? k.position : t[i - 1].position;
      i += k.kind == Token::kOne;
      return true;
    }
    if (unknown_nouns && k.unknown()) {
      if (phrase.adjectives.empty()) phrase.start = k.position;
      while (i + 1 < end && t[i + 1].unknown())
        ++i;
      phrase.unknown = true;
      phrase.typed_noun = t[i].text;
      phrase.position = t[i].position;
      ++i;
      return true;
    }
    if (k.kind == Token::kWord && k.type == WT_ARTICLE) continue;
    if (k.kind == Token::kWord && k.type == WT_ADJECTIVE) {
      if (phrase.adjectives.empty()) phrase.start = k.position;
      phrase.adjectives.push_back(k.word);
      continue;
    }
    bool pronoun = k.kind == Token::kPronoun && phrase.adjectives.empty();
    if (pronoun || (k.kind == Token::kWord && k.type == WT_NOUN)) {
      phrase.noun = k.word;
      phrase.typed_noun = k.text;
      phrase.position = k.position;
      phrase.pronoun = pronoun ? k.pronoun : -1;
      if (phrase.adjectives.empty()) phrase.start = k.position;
      ++i;
      return true;
    }
    bad = k.comma() ? (i > 0 ? t[i - 1].position : 0) : k.position;
    return false;
  }
  if (!phrase.adjectives.empty()) {
    phrase.position = t[end - 1].position;
    return true;
  }
  bad = t.empty() ? 0 : t[end - 1].position;  // the phrase ran out before its noun
  return false;
}

bool holds(const std::vector<uint16_t>& list, uint16_t word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

struct Parts {
  std::vector<NounPhrase> direct;
  std::vector<NounPhrase> exceptions;  // after "all but"
  uint16_t preposition = 0;
  bool has_indirect = false;
  NounPhrase indirect;
  bool dangling = false;   // a preposition ends the command: its object is missing
  int two_phrases_at = 0;  // "give bob lamp": where the second phrase starts
};

struct Reader {
  const Game& game;
  uint16_t all_word = 0, everything_word = 0;
  uint16_t both_word = 0;                  // "both", when some object has it as its noun
  uint16_t any_word = 0, either_word = 0;  // the same for "any" and "either"
  bool unknown_nouns = false;              // words the game lacks may stand as objects

  bool is_all(const NounPhrase& p) const {
    return p.pronoun < 0 && p.adjectives.empty() && p.noun != 0 && p.every == 0 &&
           (p.noun == all_word || p.noun == everything_word);
  }

  // A noun phrase; "all" or "both" before one ("both balls", "all the red
  // balls") makes it stand for every object it fits, "any" or "either" for
  // one of them, whichever the game chooses.
  bool read_phrase(const std::vector<Token>& t, size_t& i, size_t end, NounPhrase& p,
                   int& bad) const {
    auto starts_phrase = [](const Token& k) {
      return k.kind == Token::kWord &&
             (k.type == WT_ARTICLE || k.type == WT_ADJECTIVE || k.type == WT_NOUN);
    };
    size_t at = i;
    // "all of them": what the pronoun stands for.
    if (both_word != 0 && i + 1 < end && t[i + 1].kind == Token::kPronoun &&
        t[i].kind == Token::kWord && t[i].word != 0 &&
        (t[i].word == both_word || t[i].word == all_word || t[i].word == everything_word))
      ++i;
    bool every = both_word != 0 && i + 1 < end && t[i].kind == Token::kWord &&
                 (t[i].word == both_word ||
                  (t[i].word != 0 && (t[i].word == all_word || t[i].word == everything_word))) &&
                 starts_phrase(t[i + 1]);
    uint16_t any = !every && i + 1 < end && t[i].kind == Token::kWord && t[i].word != 0 &&
                           (t[i].word == any_word || t[i].word == either_word) &&
                           starts_phrase(t[i + 1])
                       ? t[i].word
                       : 0;
    if (every || any) ++i;
    if (!read_noun_phrase(t, i, end, p, bad, unknown_nouns)) return false;
    every |= both_word != 0 && !any && t[i - 1].plural;  // "take balls" is "take all balls"
    if ((every || any) && p.pronoun < 0 && !p.unknown) {
      p.every = every ? both_word : 0;
      p.any = any;
      p.start = t[at].position;
    }
    return true;
  }

  // "the red and the blue ball", "the red ball and the blue": a phrase of
  // adjectives alone in a list takes the noun of the next phrase that has
  // one, else of the one before.
  static void borrow_nouns(std::vector<NounPhrase>& list) {
    auto named = [](const NounPhrase& p) { return p.noun != 0 && p.pronoun < 0 && !p.unknown; };
    for (size_t k = 0; k < list.size(); ++k) {
      if (list[k].noun != 0 || list[k].pronoun >= 0 || list[k].unknown) continue;
      auto next = std::find_if(list.begin() + long(k) + 1, list.end(), named);
      auto before = std::find_if(list.rbegin() + long(list.size() - k), list.rend(), named);
      if (next != list.end())
        list[k].noun = next->noun;
      else if (before != list.rend())
        list[k].noun = before->noun;
    }
  }

  // objects, then an optional preposition and noun phrase, up to end.
  bool read_parts(const std::vector<Token>& t, size_t i, size_t end, Parts& parts, int& bad) const {
    while (i < end && !t[i].preposition()) {
      NounPhrase p;
      if (!read_phrase(t, i, end, p, bad)) return false;
      if ((is_all(p) || p.every) && i < end && t[i].kind == Token::kExcept) {
        for (++i;;) {
          NounPhrase e;
          if (!read_noun_phrase(t, i, end, e, bad, unknown_nouns)) return false;
          if (e.noun == 0 && p.every) e.noun = p.noun;  // "all balls but red": the red ball
          parts.exceptions.push_back(e);
          if (i + 1 < end && t[i].joins() && !t[i + 1].preposition()) {
            ++i;
            continue;
          }
          break;
        }
      }
      parts.direct.push_back(p);
      if (i < end && t[i].joins()) {
        ++i;
        if (i == end || t[i].preposition()) {
          bad = t[i - 1].position;
          return false;
        }
      } else if (i < end && !t[i].preposition()) {
        // "give the parrot the cracker": the first phrase is the indirect object.
        int at = t[i].position;
        NounPhrase second;
        if (parts.direct.size() == 1 && read_phrase(t, i, end, second, bad) && i == end) {
          parts.indirect = parts.direct[0];
          parts.has_indirect = true;
          parts.direct = {second};
          parts.two_phrases_at = at;
          return true;
        }
        bad = at;
        return false;
      }
    }
    borrow_nouns(parts.direct);
    if (i < end) {
      parts.preposition = t[i].word;
      if (++i == end) {
        parts.dangling = true;
        return true;
      }
      if (!read_phrase(t, i, end, parts.indirect, bad)) return false;
      parts.has_indirect = true;
      if (i < end) {
        bad = t[i].comma() ? t[i - 1].position : t[i].position;
        return false;
      }
    }
    return true;
  }

  // A phrase of adjectives alone ("take red", "all but red") fits whatever
  // has them.
  bool fits(const GameObject& o, const NounPhrase& phrase) const {
    if (!o.defined() || phrase.unknown || (phrase.noun == 0 && phrase.adjectives.empty()) ||
        (phrase.noun != 0 && !holds(o.nouns, phrase.noun)))
      return false;
    return std::all_of(phrase.adjectives.begin(), phrase.adjectives.end(), [&](uint16_t a) {
      return std::find(o.adjectives.begin(), o.adjectives.end(), a) != o.adjectives.end();
    });
  }

  // Every object whose nouns hold the phrase's noun and whose adjectives
  // hold every adjective of it; the first one is chosen.
  bool resolve(NounPhrase& phrase) const {
    phrase.candidates = 0;
    phrase.object = 0;
    for (size_t n = 0; n < game.objects.size(); ++n) {
      if (!fits(game.objects[n], phrase)) continue;
      if (phrase.candidates++ == 0) phrase.object = uint16_t(n + 1);
    }
    return phrase.candidates > 0;
  }
};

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

// The objects a pronoun stands for; empty when it stands for nothing yet.
std::vector<uint16_t> pronoun_objects(const NounPhrase& p, const Pronouns& pronouns) {
  switch (p.pronoun) {
    case 0:
      return pronouns.it ? std::vector<uint16_t>{pronouns.it} : std::vector<uint16_t>{};
    case 1:
      return pronouns.them;
    case 2:
      return pronouns.him ? std::vector<uint16_t>{pronouns.him} : std::vector<uint16_t>{};
    default:
      return pronouns.her ? std::vector<uint16_t>{pronouns.her} : std::vector<uint16_t>{};
  }
}

// The command the tokens make; with `unknown_nouns`, words the game lacks
// may stand as noun phrases that name nothing.
Command read_command(const Game& game, const std::vector<Token>& tokens, Command command,
                     const Pronouns& pronouns, bool unknown_nouns) {
  auto fail = [&](ParseError e, int position) {
    command.error = e;
    command.error_position = position;
    return command;
  };
  Reader reader{game};
  reader.unknown_nouns = unknown_nouns;
  if (game_has_all(game)) {
    reader.all_word = game.lookup("all");
    reader.everything_word = game.lookup("everything");
    if (game.word_type(reader.everything_word) != WT_NOUN) reader.everything_word = 0;
  }
  reader.both_word = object_noun(game, "both");
  reader.any_word = object_noun(game, "any");
  reader.either_word = object_noun(game, "either");

  // "robot, go north": a noun phrase and a comma before the verb.
  size_t i = 0;
  if (tokens[0].type != WT_VERB || tokens[0].kind != Token::kWord) {
    auto comma =
        std::find_if(tokens.begin(), tokens.end(), [](const Token& t) { return t.comma(); });
    size_t j = 0;
    int bad = 0;
    NounPhrase actor;
    Reader actors = reader;
    actors.unknown_nouns = false;  // an actor is never in words the game lacks
    if (comma != tokens.end() && actors.read_phrase(tokens, j, tokens.size(), actor, bad) &&
        j == size_t(comma - tokens.begin())) {
      command.has_actor = true;
      command.actor = actor;
      i = j + 1;
    }
  }
  if (i >= tokens.size()) return fail(ParseError::kNotUnderstood, 0);
  if (tokens[i].kind != Token::kWord || tokens[i].type != WT_VERB)
    return fail(ParseError::kNoVerb, tokens[i].position);
  int verb_position = tokens[i].position;

  // The verb phrases that match the words from the verb on, longest first; a
  // phrase whose later words stand at the end ("pick the lamp up") after one
  // of the same length that is typed whole.
  struct Candidate {
    size_t length;
    bool split;
    uint16_t action;
    size_t begin, end;  // the tokens of the objects
  };
  std::vector<Candidate> candidates;
  const size_t n = tokens.size();
  auto same = [&](size_t k, uint16_t word) {
    return tokens[k].kind != Token::kComma && tokens[k].word == word;
  };
  for (size_t a = 0; a < game.actions.size(); ++a) {
    for (const auto& phrase : game.actions[a].verb_phrases) {
      const size_t len = phrase.size();
      if (len == 0 || i + len > n) continue;
      bool whole = true;
      for (size_t k = 0; k < len && whole; ++k)
        whole = same(i + k, phrase[k]);
      if (whole) candidates.push_back({len, false, uint16_t(a + 1), i + len, n});
      if (len < 2 || i + len >= n || !same(i, phrase[0])) continue;
      bool split = true;
      for (size_t k = 1; k < len && split; ++k)
        split = same(n - len + k, phrase[k]);
      if (split) candidates.push_back({len, true, uint16_t(a + 1), i + 1, n - len + 1});
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) {
                     return x.length != y.length ? x.length > y.length : x.split < y.split;
                   });

  ParseError error = candidates.empty() ? ParseError::kNoAction : ParseError::kNone;
  int error_position = verb_position;
  const Candidate* chosen = nullptr;
  const Candidate* missing = nullptr;
  uint8_t missing_part = 0;
  Parts parts, missing_parts;
  for (const Candidate& c : candidates) {
    Parts p;
    int bad = 0;
    const GameAction& a = game.actions[c.action - 1];
    if (!reader.read_parts(tokens, c.begin, c.end, p, bad)) {
      if (error == ParseError::kNone) {
        error = ParseError::kNotUnderstood;
        error_position = bad;
      }
      continue;
    }
    uint8_t present =
        uint8_t((command.has_actor ? PHRASE_ACTOR : 0) | (p.direct.empty() ? 0 : PHRASE_DOBJECT) |
                (p.has_indirect ? PHRASE_IOBJECT : 0));
    bool preposition_ok = p.preposition == 0 || holds(a.prepositions, p.preposition);
    if (!p.dangling && preposition_ok && flags_fit(a, present)) {
      chosen = &c;
      parts = std::move(p);
      break;
    }
    // Words that lack only an object the action needs make a question.
    if (!missing && !p.dangling && p.direct.empty() && !p.has_indirect &&
        (a.required & PHRASE_DOBJECT) && flags_fit(a, present | PHRASE_DOBJECT)) {
      missing = &c, missing_part = PHRASE_DOBJECT, missing_parts = p;
    } else if (!missing && !p.direct.empty() && !p.has_indirect && preposition_ok &&
               (a.required & PHRASE_IOBJECT) && flags_fit(a, present | PHRASE_IOBJECT)) {
      missing = &c, missing_part = PHRASE_IOBJECT, missing_parts = p;
    }
    if (p.dangling || p.two_phrases_at) {
      if (error == ParseError::kNone) {
        error = ParseError::kNotUnderstood;
        error_position = p.dangling ? tokens.back().position : p.two_phrases_at;
      }
    } else if (error == ParseError::kNone || error == ParseError::kNotUnderstood) {
      // Words that make a command for another action of the verb say more
      // than a reading of them that failed.
      error = ParseError::kNoAction;
      error_position = verb_position;
    }
  }
  if (!chosen && missing) {
    const GameAction& a = game.actions[missing->action - 1];
    command.action = missing->action;
    command.missing = missing_part;
    command.direct = std::move(missing_parts.direct);
    for (size_t k = 0; k < missing->length; ++k)
      command.verb_positions.push_back(
          tokens[missing->split && k > 0 ? n - missing->length + k : i + k].position);
    command.preposition_typed = missing_parts.preposition != 0;
    command.missing_preposition = missing_parts.preposition
                                      ? missing_parts.preposition
                                      : (a.prepositions.empty() ? 0 : a.prepositions.front());
    return fail(ParseError::kNoAction, verb_position);
  }
  if (!chosen) return fail(error, error_position);
  command.action = chosen->action;

  // The objects the phrases after "but" leave out: each must name one.
  std::vector<uint16_t> left_out;
  auto read_exceptions = [&]() {
    for (NounPhrase& e : parts.exceptions) {
      if (e.pronoun >= 0) {
        std::vector<uint16_t> objects = pronoun_objects(e, pronouns);
        if (!objects.empty()) {
          left_out.insert(left_out.end(), objects.begin(), objects.end());
          continue;
        }
      }
      if (!reader.resolve(e)) {
        command.error_position = e.position;
        return false;
      }
    }
    return true;
  };
  auto excepted = [&](size_t o) {
    return holds(left_out, uint16_t(o + 1)) ||
           std::any_of(parts.exceptions.begin(), parts.exceptions.end(), [&](const NounPhrase& e) {
             return e.pronoun < 0 && reader.fits(game.objects[o], e);
           });
  };

  // A phrase of words names the objects they fit; a pronoun what it stands
  // for; `all` every object that fits no phrase after "but".
  auto resolve = [&](NounPhrase& p, std::vector<NounPhrase>* several) {
    if (p.unknown) {
      if (several) several->push_back(p);
      return true;
    }
    if (several && p.every) {  // "both balls": one direct object for each ball
      if (!read_exceptions()) return false;
      size_t first = several->size();
      for (size_t o = 0; o < game.objects.size(); ++o) {
        if (!reader.fits(game.objects[o], p) || excepted(o)) continue;
        several->push_back(p);
        several->back().object = uint16_t(o + 1);
        several->back().candidates = 1;
      }
      if (several->size() > first) return true;
      command.error_position = p.position;
      return false;
    }
    if (p.pronoun >= 0) {
      std::vector<uint16_t> objects = pronoun_objects(p, pronouns);
      if (objects.empty()) {
        if (p.noun != 0 && reader.resolve(p)) {  // a noun of the game's own: "him" for Bob
          p.pronoun = -1;
          if (several) several->push_back(p);
          return true;
        }
        command.error_position = p.position;
        return false;
      }
      p.noun = 0;
      p.stand_in = true;
      p.candidates = 1;
      p.object = objects[0];
      if (several)
        for (uint16_t o : objects) {
          several->push_back(p);
          several->back().object = o;
        }
      return true;
    }
    if (several && reader.is_all(p)) {
      if (!read_exceptions()) return false;
      // "all" is every other object: not one the indirect object's or the
      // actor's words name ("put all in the box").
      auto named_elsewhere = [&](const GameObject& g) {
        return (parts.has_indirect && parts.indirect.pronoun < 0 &&
                reader.fits(g, parts.indirect)) ||
               (command.has_actor && command.actor.pronoun < 0 && reader.fits(g, command.actor));
      };
      for (size_t o = 0; o < game.objects.size(); ++o) {
        const GameObject& g = game.objects[o];
        if (!g.defined() || excepted(o) || named_elsewhere(g)) continue;
        several->push_back(p);
        several->back().object = uint16_t(o + 1);
        several->back().candidates = 1;
        several->back().stand_in = true;
      }
      return true;
    }
    if (!reader.resolve(p)) {
      command.error_position = p.position;
      return false;
    }
    if (several) several->push_back(p);
    return true;
  };
  auto failed = [&](const NounPhrase& p) {
    command.error = p.pronoun >= 0 && p.noun == 0 ? ParseError::kPronoun : ParseError::kNoObject;
    return command;
  };
  if (command.has_actor && !resolve(command.actor, nullptr)) return failed(command.actor);
  for (NounPhrase& p : parts.direct)
    if (!resolve(p, &command.direct)) {
      command.direct.push_back(p);  // the error message repeats its words
      return failed(p);
    }
  command.preposition = parts.preposition;
  command.has_indirect = parts.has_indirect;
  command.indirect = std::move(parts.indirect);
  if (command.has_indirect && !resolve(command.indirect, nullptr)) return failed(command.indirect);
  return command;
}

}  // namespace

Command parse_command(const Game& game, std::string_view line, const Pronouns& pronouns) {
  Command command;
  std::vector<Token> tokens;
  int unknown = 0;  // the first word the game does not know
  const bool plurals = object_noun(game, "both") != 0;
  // "balls", "all the boxes": in a game with the word "both", a plural the
  // game lacks is the noun it is the plural of (the word without its "s"
  // or "es"), and its phrase stands for every object it fits.
  auto plural_of = [&](const std::string& w) -> uint16_t {
    if (!plurals) return 0;
    for (size_t cut : {size_t(1), size_t(2)}) {
      if (w.size() <= cut + 1 || w.back() != 's' || (cut == 2 && w[w.size() - 2] != 'e')) continue;
      uint16_t singular = game.lookup(w.substr(0, w.size() - cut));
      if (singular && game.word_type(singular) == WT_NOUN) return singular;
    }
    return 0;
  };
  const uint16_t several_words[] = {object_noun(game, "both"), object_noun(game, "all"),
                                    object_noun(game, "everything"), object_noun(game, "any"),
                                    object_noun(game, "either")};
  for (std::string& w : split_words(line)) {
    Token t;
    t.text = w;
    if (w == ",") {
      t.kind = Token::kComma;
    } else {
      command.words.push_back(w);
      t.position = int(command.words.size());
      t.word = game.lookup(w);
      t.type = game.word_type(t.word);
      auto pronoun = std::find(kPronouns.begin(), kPronouns.end(), w);
      if (pronoun != kPronouns.end() && (t.word == 0 || t.type == WT_NOUN)) {
        t.kind = Token::kPronoun;
        t.pronoun = int(pronoun - kPronouns.begin());
      } else if (t.word == 0 && (w == "but" || w == "except")) {
        t.kind = Token::kExcept;
      } else if (t.word == 0 && (w == "one" || w == "ones") && !tokens.empty() &&
                 tokens.back().kind == Token::kWord && tokens.back().type == WT_ADJECTIVE) {
        t.kind = Token::kOne;
        t.plural = w == "ones";  // "the red ones": every red thing
      } else if (t.word == 0 && w == "of" && plurals && !tokens.empty() &&
                 tokens.back().kind == Token::kWord && tokens.back().word != 0 &&
                 std::find(std::begin(several_words), std::end(several_words),
                           tokens.back().word) != std::end(several_words)) {
        continue;  // "all of the balls", "either of the balls": "of" is read past
      } else if (uint16_t singular = t.word == 0 ? plural_of(w) : 0) {
        t.word = singular;
        t.type = WT_NOUN;
        t.plural = true;
      } else if (t.word == 0 && unknown == 0) {
        unknown = t.position;
      }
    }
    tokens.push_back(std::move(t));
  }
  if (command.words.empty()) {
    command.error = ParseError::kEmpty;
    return command;
  }
  if (unknown == 0) return read_command(game, tokens, std::move(command), pronouns, false);

  // An unknown word is the answer, unless the words read as a command with
  // every unknown word in one noun phrase, the indirect object or the only
  // direct object: then the command comes with it, for the game to carry
  // out with that phrase naming nothing if it will (a topic it has no word
  // for: "ask the guard about xyzzy").
  Command reading = read_command(game, tokens, command, pronouns, true);
  int phrases = reading.has_indirect && reading.indirect.unknown;
  for (const NounPhrase& p : reading.direct)
    phrases += p.unknown;
  if (reading.error == ParseError::kNone && phrases == 1) {
    if (reading.has_indirect && reading.indirect.unknown)
      reading.unknown = PHRASE_IOBJECT;
    else if (reading.direct.size() == 1)
      reading.unknown = PHRASE_DOBJECT;
  }
  if (reading.unknown) command = std::move(reading);
  command.error = ParseError::kUnknownWord;
  command.error_position = unknown;
  return command;
}

}  // namespace morlix::runtime
