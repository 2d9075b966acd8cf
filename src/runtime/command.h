// A player's command once parsed: who is addressed, which action, which
// objects, and the words typed for each of them. The machine reads it for
// `match`, `print-noun` and `vowel`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morlix::runtime {

// The words of one noun phrase, and the object chosen for it.
struct NounPhrase {
  uint16_t object = 0;
  uint16_t noun = 0;                 // word number; 0 for adjectives alone ("the red one")
  std::vector<uint16_t> adjectives;  // word numbers, as typed
  std::string typed_noun;            // the noun as the player typed it, lower case
  int position = 0;                  // 1-based position of the noun among the typed words
  int start = 0;                     // position of its first adjective, else of the noun
  int candidates = 0;                // how many objects fit the phrase
  // The interpreter chose the object, not the words: a pronoun, or one of
  // the objects `all` stands for. print-noun names it by its own noun.
  bool stand_in = false;
  int pronoun = -1;  // the pronoun typed: 0 it, 1 them, 2 him, 3 her; -1 for words
  // Words the game does not know, read as a phrase that names no object
  // (object 0): a topic of conversation the game has no word for.
  bool unknown = false;
  // Typed after "all" or "both" ("both balls"): the phrase stands for every
  // object it fits, and the object with the noun "both" (this word) answers
  // to it too, which is how the game tells it from a phrase of one object.
  uint16_t every = 0;
  // Typed after "any" or "either" ("either ball"): the phrase means one of
  // the objects it fits, whichever the game chooses; the object with this
  // noun answers to it too.
  uint16_t any = 0;
};

// Why a command reaches the error handler; the handler finds the code in
// $ocount. The numbers are part of the run-time interface games rely on.
enum class ParseError : int16_t {
  kNone = 0,
  kUnknownWord = 1,    // a word the game's dictionary lacks
  kNoVerb = 2,         // the command does not begin with a verb
  kNotUnderstood = 3,  // the words do not form a command
  kNoAction = 4,       // no action takes this verb phrase with these parts
  kNoObject = 5,       // no object answers to a noun phrase
  kEmpty = 6,          // a line without words
  kPronoun = 7,        // a pronoun that stands for nothing yet
  kNoAgain = 8,        // "again" with no command to repeat
  kNoOops = 9,         // "oops" with no unknown word to correct
};

struct Command {
  std::vector<std::string> words;  // as typed, lower case, commas dropped
  ParseError error = ParseError::kNone;
  int error_position = 0;  // 1-based position of the word the error is about, 0 for none
  uint16_t action = 0;
  bool has_actor = false;
  NounPhrase actor;
  std::vector<NounPhrase> direct;  // the direct objects, in the typed order
  bool has_indirect = false;
  NounPhrase indirect;
  uint16_t preposition = 0;  // word number, 0 for none
  // For a kNoAction that lacks only an object the action needs: which part
  // is missing (PHRASE_DOBJECT or PHRASE_IOBJECT),
  // the positions of the verb phrase's words, and the preposition the
  // missing indirect object goes after (typed, else the action's first).
  uint8_t missing = 0;
  std::vector<int> verb_positions;
  uint16_t missing_preposition = 0;
  bool preposition_typed = false;
  // For a kUnknownWord whose words read as a command with the unknown words
  // as one noun phrase that names nothing: the part that phrase is
  // (PHRASE_DOBJECT, the only direct object, or PHRASE_IOBJECT); the action
  // and the other objects are read as for any command. The game's error
  // handler may have the command carried out so (docs/runtime.md).
  uint8_t unknown = 0;

  const std::string* word(int position) const {
    return position >= 1 && position <= int(words.size()) ? &words[size_t(position - 1)] : nullptr;
  }
};

struct Game;

// How the machine reads a command. Whether an object answers to a noun
// phrase's words: the phrase's noun is one of its nouns (any noun, for a
// phrase of adjectives alone), and each adjective one of its adjectives.
bool fits(const Game& game, int object, const NounPhrase& phrase);
// The phrase of the command an object stands for: the one the parser chose
// it for, else the first whose words it answers to; null for none (and for
// object 0, and outside a command).
const NounPhrase* phrase_for(const Game& game, const Command* command, int object);
// (match a b): a is b, or answers to the words of the phrase b was chosen for.
bool matches(const Game& game, const Command* command, int a, int b);
// What print-noun prints and vowel tests: for a negative value the typed
// word at that position; for an object the noun typed for it, else its first
// noun; empty for anything else.
std::string noun_of(const Game& game, const Command* command, int16_t value);

}  // namespace morlix::runtime
