// Objects and classes, their properties and inheritance; actions with their
// verb phrases, prepositions and phrase flags.
#include <gtest/gtest.h>

#include "support.h"

namespace morlix::test {
namespace {

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

// An object's property pairs in record order: the property word (with the
// class bit) and the value.
Pairs pairs_of(const DataFile& f, int object) {
  // The class bit is the top bit of the property word, so class property 3 appears as 0x8003. The
  // cast to unsigned lets a value of -1, which is how t is stored, be written as 0xFFFF.
  Pairs pairs;
  for (const Property& p : f.object(object).properties)
    pairs.emplace_back(p.number | (p.class_bit ? CLASS_PROPERTY_BIT : 0),
                       static_cast<uint16_t>(p.value));
  return pairs;
}

// Two nouns and one adjective take three list nodes. They start at data offset 1, which is why the
// record's place is 1 plus three node sizes.
TEST(Objects, TheLamp) {
  Compiled c = compile(
      "(adventure a 1)\n(object lamp (noun lamp lantern) (adjective brass) (property weight 5 lit "
      "nil))\n");
  EXPECT_EQ(c.messages(), "[ object: lamp ]\n");
  DataFile f = c.file();
  const Object& lamp = f.object(1);
  EXPECT_EQ(lamp.class_number, 0);
  EXPECT_EQ(f.spellings(lamp.nouns), (std::vector<std::string>{"lanter", "lamp"}));
  EXPECT_EQ(f.spellings(lamp.adjectives), (std::vector<std::string>{"brass"}));
  EXPECT_EQ(pairs_of(f, 1), (Pairs{{1, 5}, {2, 0}}));
  // The record comes after the nodes its clauses allocated.
  EXPECT_EQ(lamp.record, 1 + 3 * list_node::kSize);
}

// The box keeps the order of its class's pairs: capacity stays first with its new value 10, and
// open is copied unchanged. Pairs 3 and 4 have the class bit and are left out.
TEST(Objects, InstancesInheritOrdinaryPropertiesOnly) {
  Compiled c = compile(
      "(adventure a 1)\n"
      "(object container (property capacity 3 open t) (class-property kind 7) (method (m) 1))\n"
      "(container box (noun box) (property capacity 10))\n");
  EXPECT_EQ(c.messages(), "[ object: container ]\n[ method: m ]\n[ container: box ]\n");
  DataFile f = c.file();
  EXPECT_EQ(pairs_of(f, 1), (Pairs{{1, 3}, {2, 0xFFFF}, {0x8003, 7}, {0x8004, 1}}));
  EXPECT_EQ(f.object(2).class_number, 1);
  EXPECT_EQ(pairs_of(f, 2), (Pairs{{1, 10}, {2, 0xFFFF}}));
}

// A repeated property changes the value of the pair already there and adds none. So p stays
// ordinary with value 2, and q stays a class property while its value goes from 3 to 4 to 5. A
// number in the place of a name is the property number itself, as 12 shows.
TEST(Objects, SetPropertyKeepsTheFirstPairsFlag) {
  Compiled c = compile(
      "(adventure a 1)\n"
      "(object o (property p 1) (class-property p 2 q 3) (property q 4 q 5) (property 12 1))\n");
  EXPECT_EQ(pairs_of(c.file(), 1), (Pairs{{1, 2}, {0x8002, 5}, {12, 1}}));
}

// The mention in the init code makes thing object 1 before it has a record, so x can name it as
// its class. Pairs are inherited when the instance is compiled, and the later definition of thing
// does not reach back to x.
TEST(Objects, InstanceOfAnUndefinedClassInheritsNothing) {
  Compiled c = compile("(adventure a 1)\n(init thing)\n(thing x (property p 1))\n(object thing)\n");
  EXPECT_EQ(c.messages(), "[ compiling init code ]\n[ thing: x ]\n[ object: thing ]\n");
  DataFile f = c.file();
  EXPECT_EQ(f.object(2).class_number, 1);
  EXPECT_EQ(pairs_of(f, 2), (Pairs{{1, 1}}));
}

TEST(Objects, FiftyPropertiesAtMost) {
  std::string props;
  for (int i = 1; i <= 51; ++i)
    props += " p" + std::to_string(i) + " " + std::to_string(i);
  Compiled c = compile("(adventure a 1)\n(object o (property" + props + "))\n");
  EXPECT_EQ(c.messages(), "[ object: o ]\ntoo many properties for this object\n");
  // The message about the extra property is not counted as an error, and the object is still filed
  // with as many pairs as a record can hold.
  EXPECT_EQ(statistic(c.console, "errors"), 0);
  EXPECT_EQ(pairs_of(c.file(), 1).size(), object_record::kMaxProperties);
}

// Both definitions use the same object number, so the object count stays at 1. The second record
// replaces the first and does not merge with it.
TEST(Objects, DefinedTwiceTheSecondRecordWins) {
  Compiled c = compile("(adventure a 1)\n(object o (property p 1))\n(object o (property p 2))\n");
  EXPECT_EQ(statistic(c.console, "objects"), 1);
  EXPECT_EQ(pairs_of(c.file(), 1), (Pairs{{1, 2}}));
}

TEST(Objects, WrongKindOfNameFilesNothing) {
  Compiled c = compile("(adventure a 1)\n(variable v)\n(object o)\n(object v (property p 1))\n");
  EXPECT_NE(c.messages().find(">>> Not an object <<<"), std::string::npos);
  DataFile f = c.file();
  EXPECT_EQ(f.object_count(), 1);
  // The pair given for v must not end up in o, the only object that has a number.
  EXPECT_EQ(pairs_of(f, 1), Pairs{});
  // Both records were built, the second with its one pair.
  EXPECT_EQ(statistic(c.console, "data"),
            1 + object_record::kPairs + object_record::kPairs + object_record::kPairSize);
}

// The words of each verb phrase of action 1, in list order.
std::vector<std::vector<std::string>> phrases(const DataFile& f) {
  std::vector<std::vector<std::string>> result;
  for (const std::vector<uint16_t>& phrase : f.action(1).verb_phrases)
    result.push_back(f.spellings(phrase));
  return result;
}

// Word 1 is the built-in "to", so the numbers follow the source: take 2, get 3, pick 4, up 5. Only
// the first word of a phrase becomes a verb. Nothing has declared up, so its type stays unknown
// and the compiler says so.
TEST(Actions, VerbPhrasesAndFlags) {
  Compiled c =
      compile("(adventure a 1)\n(action take (verb take get (pick up)) (direct-object))\n");
  EXPECT_EQ(c.messages(), "[ action: take ]\nType of word up is unknown\n");
  DataFile f = c.file();
  EXPECT_EQ(phrases(f), (std::vector<std::vector<std::string>>{{"pick", "up"}, {"get"}, {"take"}}));
  const Action& take = f.action(1);
  EXPECT_EQ(take.required_flags, PHRASE_DOBJECT);
  EXPECT_EQ(take.optional_flags, 0);
  EXPECT_EQ(take.code, 0);                // no code clause
  EXPECT_EQ(f.word_type(2), WT_VERB);     // take
  EXPECT_EQ(f.word_type(4), WT_VERB);     // pick
  EXPECT_EQ(f.word_type(5), WT_UNKNOWN);  // up
}

TEST(Actions, PrepositionsArePushedInFront) {
  Compiled c = compile("(adventure a 1)\n(action put (preposition in on))\n");
  DataFile f = c.file();
  EXPECT_EQ(f.spellings(f.action(1).prepositions), (std::vector<std::string>{"on", "in"}));
  // Word 2 is "in": numbers are given in reading order, although the list holds the words in
  // reverse.
  EXPECT_EQ(f.word_type(2), WT_PREPOSITION);
}

TEST(Actions, FlagClausesOverDefaults) {
  struct Case {
    std::string text;
    int required, optional;
  };
  // The clauses are not symmetric. A required clause clears an optional default, giving 1 and 0,
  // but an optional clause leaves a required default standing, giving 1 and 1. Forbidden clears
  // the default, and an unknown word such as sometimes sets neither flag.
  const Case cases[] = {
      {"(action go)", 0, 0},
      {"(default (actor required)) (action go (actor optional))", 1, 1},
      {"(default (actor optional)) (action go (actor))", 1, 0},
      {"(action go (actor) (direct-object optional) (indirect-object forbidden))", 1, 2},
      {"(default (indirect-object)) (action go (indirect-object forbidden))", 0, 0},
      {"(action go (actor sometimes))", 0, 0},
  };
  for (const Case& k : cases) {
    Compiled c = compile("(adventure a 1)\n" + k.text + "\n");
    DataFile f = c.file();
    EXPECT_EQ(f.action(1).required_flags, k.required) << k.text;
    EXPECT_EQ(f.action(1).optional_flags, k.optional) << k.text;
  }
}

// Every code clause is compiled, even one that is replaced at once. The empty clause takes offsets
// 1 and 2, (code 1) takes 3 to 5, and the second definition starts at 6, where the action's code
// ends up pointing. The earlier routines remain in the code space.
TEST(Actions, CodeClauseAndRepeats) {
  Compiled c = compile("(adventure a 1)\n(action go (code) (code 1))\n(action go (code 2))\n");
  EXPECT_EQ(c.messages(), "[ action: go ]\n[ action: go ]\n");
  DataFile f = c.file();
  EXPECT_EQ(f.action_count(), 1);
  EXPECT_EQ(f.action_record(1), 9);
  EXPECT_EQ(f.action_code(1), 6);
  EXPECT_EQ(c.code_text(), "PUSH; RETURN; PUSH; LOAD_SMALL 1; RETURN; PUSH; LOAD_SMALL 2; RETURN");
}

// The number 5 is not a word, so the verb's place holds 0 and up, the first word after the
// built-in one, follows as 2.
TEST(Actions, PhraseWithoutAVerb) {
  // A phrase without a verb keeps word 0 in its first node.
  Compiled c = compile("(adventure a 1)\n(action go (verb (5 up)))\n");
  DataFile f = c.file();
  EXPECT_EQ(f.action(1).verb_phrases, (std::vector<std::vector<uint16_t>>{{0, 2}}));
}

}  // namespace
}  // namespace morlix::test
