// The global declarations and the symbol table behind them: adventure, word
// lists, synonyms, constants, variables, properties and defaults. What they
// print is in the cases of tests/cases/.
#include <gtest/gtest.h>

#include "support.h"

namespace morlix::test {
namespace {

// The code of `(init EXPR)` after `prelude` as disassembly text, without the
// body's PUSH and RETURN: the cheapest way to see what a name compiles to.
// The preludes declare no routine, so the handler is the whole code space.
std::string init_code(const std::string& prelude, const std::string& expr) {
  const std::string text =
      compile("(adventure a 1)\n" + prelude + "\n(init " + expr + ")\n").code_text();
  const std::string push = "PUSH; ", ret = "; RETURN";
  EXPECT_EQ(text.substr(0, push.size()), push);
  EXPECT_EQ(text.substr(text.size() - ret.size()), ret);
  return text.substr(push.size(), text.size() - push.size() - ret.size());
}

TEST(Symbols, PredefinedNames) {
  EXPECT_EQ(init_code("", "$actor $action $dobject $ndobjects $iobject $ocount"),
            "LOAD_VARIABLE_SHORT 1; LOAD_VARIABLE_SHORT 2; LOAD_VARIABLE_SHORT 3; "
            "LOAD_VARIABLE_SHORT 4; LOAD_VARIABLE_SHORT 5; LOAD_VARIABLE_SHORT 6");
  EXPECT_EQ(init_code("(variable score)", "score"), "LOAD_VARIABLE_SHORT 7");
  Compiled c = compile("(adventure a 1)\n");
  EXPECT_EQ(c.file().words(), (std::vector<std::pair<std::string, uint16_t>>{{"to", 1}}));
  EXPECT_EQ(c.file().word_type(1), WT_PREPOSITION);
  EXPECT_EQ(statistic(c.console, "variables"), 6);
}

TEST(Symbols, ConstantOperands) {
  struct Case {
    std::string prelude;
    std::string code_of_c;
  };
  const Case cases[] = {
      {"(define c 10)", "LOAD_SMALL 10"},
      {"(define c -300)", "LOAD_LITERAL -300"},
      {"(define weight 10 c weight)", "LOAD_SMALL 10"},
      {"(variable v) (define c v)", "LOAD_SMALL 7"},  // a variable's number, not its contents
      {"(property p q) (define c q)", "LOAD_SMALL 2"},
      {"(define c \"str\")", "LOAD_SMALL 0"},
      {"(define c lamp)", "LOAD_SMALL 1"},  // a new object
      {"(define c t)", "LOAD_SMALL_NEGATIVE -1"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(init_code(k.prelude, "(+ c 0)"), k.code_of_c + "; PUSH; LOAD_SMALL 0; ADD")
        << k.prelude;
}

TEST(Symbols, ObjectAndActionLimits) {
  std::string many_objects = "(adventure a 1)\n(init";
  for (int i = 1; i <= 501; ++i)
    many_objects += " o" + std::to_string(i);
  Compiled c = compile(many_objects + ")\n");
  EXPECT_EQ(statistic(c.console, "objects"), 500);
  EXPECT_NE(c.messages().find(">>> too many objects <<<"), std::string::npos);
  // The 501st name loads 500, the number in hand.
  const std::string text = c.code_text();
  EXPECT_EQ(text.substr(text.rfind("; LOAD_LITERAL")), "; LOAD_LITERAL 500; RETURN");

  std::string many_actions = "(adventure a 1)\n";
  for (int i = 1; i <= 201; ++i)
    many_actions += "(action a" + std::to_string(i) + ")\n";
  Compiled d = compile(many_actions);
  EXPECT_EQ(statistic(d.console, "actions"), 200);
  EXPECT_NE(d.messages().find(">>> too many actions <<<"), std::string::npos);
  // Nothing is filed for the 201st: action 200 keeps its own record.
  DataFile f = d.file();
  EXPECT_EQ(f.action_record(200), f.action_record(199) + action_record::kSize);
}

TEST(Globals, Adventure) {
  Compiled c = compile("(adventure Castle-Of-Doom-And-Despair 3)\n");
  EXPECT_EQ(c.file().adventure_name(), "castle-of-doom-and");
  EXPECT_EQ(c.file().field(header::kAdventureVersion), 3);
  Compiled later = compile("(adventure one 1)\n(adventure two 2)\n");
  EXPECT_EQ(later.file().adventure_name(), "two");
  // tests/cases/adventure-statement-errors.mlx has the messages.
  EXPECT_EQ(compile("(adventure 5 x)\n").file().adventure_name(), "5");
}

TEST(Globals, WordListsAndSynonyms) {
  Compiled c = compile(
      "(adventure a 1)\n(adjective)\n(variable)\n(define)\n(preposition to in)\n"
      "(conjunction and)\n(article the)\n(adjective the)\n(synonym take get grab)\n");
  EXPECT_EQ(c.messages(), located("Ambiguous word type", 8, "(adjective the)\n\n", 15) +
                              "Type of word get is unknown\nType of word grab is unknown\n"
                              "Type of word take is unknown\n");
  DataFile f = c.file();
  std::vector<std::pair<std::string, uint16_t>> words = {
      {"and", 3}, {"get", 5}, {"grab", 5}, {"in", 2}, {"take", 5}, {"the", 4}, {"to", 1}};
  EXPECT_EQ(f.words(), words);
  const uint8_t types[] = {WT_PREPOSITION, WT_PREPOSITION, WT_CONJUNCTION, WT_ARTICLE, WT_UNKNOWN};
  for (int w = 1; w <= 5; ++w)
    EXPECT_EQ(f.word_type(w), types[w - 1]) << w;
}

// The required and optional flag bytes of an action compiled after `defaults`.
std::pair<int, int> default_flags(const std::string& defaults) {
  Compiled c = compile("(adventure a 1)\n" + defaults + "\n(action go)\n");
  DataFile f = c.file();
  return {f.action(1).required_flags, f.action(1).optional_flags};
}

TEST(Globals, DefaultModes) {
  struct Case {
    std::string defaults;
    int required, optional;
  };
  const Case cases[] = {
      {"", 0, 0},
      {"(default (actor))", 1, 0},
      {"(default (actor required))", 1, 0},
      {"(default (direct-object optional))", 0, 2},
      {"(default (actor required) (actor optional))", 1, 1},
      {"(default (indirect-object optional) (indirect-object required))", 4, 0},
      {"(default (actor required) (direct-object optional)) (default (actor forbidden))", 0, 2},
      {"(default (direct-object forbidden))", 0, 0},
      {"(default (actor maybe))", 0, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(default_flags(k.defaults), std::make_pair(k.required, k.optional)) << k.defaults;
}

TEST(Globals, DefaultsReachOnlyLaterActions) {
  Compiled c = compile("(adventure a 1)\n(action one)\n(default (actor))\n(action two)\n");
  DataFile f = c.file();
  EXPECT_EQ(f.action(1).required_flags, 0);
  EXPECT_EQ(f.action(2).required_flags, PHRASE_ACTOR);
}

}  // namespace
}  // namespace morlix::test
