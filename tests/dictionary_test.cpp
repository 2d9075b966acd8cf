// The vocabulary: word numbers and types, six significant characters,
// synonyms, limits, and the height-balanced tree's rotations.
#include "symbols/dictionary.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "source/source_reader.h"
#include "support.h"

namespace morlix::test {
namespace {

// Exercises the word dictionary directly, without compiling a source. The tests build a fresh rig,
// add words or synonyms, then read back numbers, types, counts or the tree's shape; a type
// conflict shows in the error count and in `printed`. The members must stay in this order, since
// C++ constructs them as declared and the later ones are handed the earlier ones.
struct DictionaryRig {
  DictionaryRig()
      : console(&printed),
        reader(console, files),
        diagnostics(console, reader),
        dictionary(diagnostics) {}
  std::string printed;
  Console console;
  MemoryFileSystem files;
  SourceReader reader;
  Diagnostics diagnostics;
  Dictionary dictionary;

  // The tree as (spelling, balance) in pre-order, for its shape.
  std::string shape() const { return shape(dictionary.root()); }
  // A missing child prints as a dot, so a left child can't be mistaken for a right one. The
  // balance is right height minus left height: e with just a right child f prints as (e:1 . (f:0 .
  // .)).
  std::string shape(int32_t n) const {
    if (n == Dictionary::kNone) return ".";
    const Dictionary::Node& node = dictionary.node(n);
    return "(" + node.spelling + ":" + std::to_string(node.balance) + " " + shape(node.left) + " " +
           shape(node.right) + ")";
  }
};

TEST(Dictionary, RotationsKeepTheTreeBalanced) {
  struct Case {
    std::vector<std::string> words;
    std::string shape;
  };
  // Insertion order decides the rotation. With e b f a d c, the c lands under d and makes e too
  // heavy on the left while b leans right; d rises to the root, b takes c, and e keeps f alone,
  // hence e:1.
  const Case cases[] = {
      {{"a", "b", "c"}, "(b:0 (a:0 . .) (c:0 . .))"},  // single rotation to the left
      {{"c", "b", "a"}, "(b:0 (a:0 . .) (c:0 . .))"},  // single rotation to the right
      {{"c", "a", "b"}, "(b:0 (a:0 . .) (c:0 . .))"},  // double rotation
      {{"a", "c", "b"}, "(b:0 (a:0 . .) (c:0 . .))"},  // double rotation, mirrored
      {{"d", "b", "e", "a", "c", "f"}, "(d:0 (b:0 (a:0 . .) (c:0 . .)) (e:1 . (f:0 . .)))"},
      // The double rotation's balance updates: the middle node leaned left,
      // then right.
      {{"e", "b", "f", "a", "d", "c"}, "(d:0 (b:0 (a:0 . .) (c:0 . .)) (e:1 . (f:0 . .)))"},
      {{"b", "a", "e", "d", "f", "c"}, "(d:0 (b:0 (a:0 . .) (c:0 . .)) (e:1 . (f:0 . .)))"},
      {{"e", "b", "f", "a", "c", "d"}, "(c:0 (b:-1 (a:0 . .) .) (e:0 (d:0 . .) (f:0 . .)))"},
  };
  for (const Case& c : cases) {
    DictionaryRig rig;
    for (const std::string& w : c.words)
      rig.dictionary.add_word(w, WT_NOUN);
    EXPECT_EQ(rig.shape(), c.shape);
    EXPECT_EQ(rig.dictionary.node_count(), c.words.size());
  }
}

TEST(Dictionary, InOrderWalkIsByUnsignedBytesWithPrefixesFirst) {
  DictionaryRig rig;
  // Compared as a signed char, 0xff would sort first; it must come last, and B (0x42) before a
  // (0x61).
  for (const char* w : {"b", "\xff", "ab", "a", "B", "abc"})
    rig.dictionary.add_word(w, WT_NOUN);
  std::vector<std::string> order;
  rig.dictionary.for_each_in_order([&](Dictionary::Node& n) { order.push_back(n.spelling); });
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "abc", "b", "\xff"}));
}

TEST(Dictionary, SixSignificantCharacters) {
  DictionaryRig rig;
  uint16_t lantern = rig.dictionary.add_word("lantern", WT_NOUN);
  // Both spellings are cut to lanter, so no second node is made. Lookups are cut too, but lante is
  // shorter and stays a different word, giving 0 for not found.
  EXPECT_EQ(rig.dictionary.add_word("lanterns", WT_NOUN), lantern);
  EXPECT_EQ(rig.dictionary.node_count(), 1);
  EXPECT_EQ(rig.dictionary.node(rig.dictionary.root()).spelling, "lanter");
  EXPECT_EQ(rig.dictionary.find_word("lanternfish"), lantern);
  EXPECT_EQ(rig.dictionary.find_word("lante"), 0);
}

TEST(Dictionary, TypesSettleOnceAndConflictsAreReported) {
  DictionaryRig rig;
  uint16_t get = rig.dictionary.add_word("get", WT_UNKNOWN);
  // The type belongs to the number that take now shares with get. Once get has settled as a verb,
  // adding take as a noun is a conflict, and the verb stays.
  rig.dictionary.add_synonym("take", get);
  EXPECT_EQ(rig.dictionary.add_word("get", WT_VERB), get);
  EXPECT_EQ(rig.dictionary.word_type(get), WT_VERB);
  EXPECT_EQ(rig.dictionary.add_word("take", WT_UNKNOWN), get);  // no change, no report
  EXPECT_EQ(rig.dictionary.word_type(get), WT_VERB);
  EXPECT_EQ(rig.diagnostics.error_count(), 0);
  EXPECT_EQ(rig.dictionary.add_word("take", WT_NOUN), get);
  EXPECT_EQ(rig.diagnostics.error_count(), 1);
  EXPECT_EQ(rig.dictionary.word_type(get), WT_VERB);
  EXPECT_NE(rig.printed.find(">>> Ambiguous word type <<<"), std::string::npos);
}

TEST(Dictionary, ASynonymAlreadyPresentKeepsItsNumber) {
  DictionaryRig rig;
  uint16_t grab = rig.dictionary.add_word("grab", WT_VERB);
  uint16_t get = rig.dictionary.add_word("get", WT_UNKNOWN);
  rig.dictionary.add_synonym("grab", get);
  EXPECT_EQ(rig.dictionary.find_word("grab"), grab);
  EXPECT_EQ(rig.diagnostics.error_count(), 0);
}

TEST(Dictionary, FiveHundredWordNumbersThenSynonymsOnly) {
  DictionaryRig rig;
  for (int i = 1; i <= 500; ++i)
    EXPECT_EQ(rig.dictionary.add_word("w" + std::to_string(i), WT_NOUN), i);
  // Word 501 is refused with 0 and one error, and leaves no node. A synonym borrows an existing
  // number, so it still fits: 501 nodes, 500 numbers.
  EXPECT_EQ(rig.dictionary.add_word("extra", WT_NOUN), 0);
  EXPECT_EQ(rig.diagnostics.error_count(), 1);
  EXPECT_EQ(rig.dictionary.find_word("extra"), 0);
  rig.dictionary.add_synonym("also", 7);
  EXPECT_EQ(rig.dictionary.find_word("also"), 7);
  EXPECT_EQ(rig.dictionary.node_count(), 501);
  EXPECT_EQ(rig.dictionary.word_count(), 500);
}

}  // namespace
}  // namespace morlix::test
