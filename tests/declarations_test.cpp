// The global declarations and the symbol table behind them: adventure, word
// lists, synonyms, constants, variables, properties and defaults.
#include <gtest/gtest.h>

#include "support.h"

namespace morlix::test {
namespace {

// The code of `(init EXPR)` after `prelude`, without the body's PUSH and
// RETURN: the cheapest way to see what a name compiles to.
std::vector<uint8_t> init_code(const std::string& prelude, const std::string& expr) {
  Compiled c = compile("(adventure a 1)\n" + prelude + "\n(init " + expr + ")\n");
  DataFile f = c.file();
  std::vector<uint8_t> code = f.code();
  uint16_t start = f.field(header::kInitCode);
  return {code.begin() + start + 1, code.end() - 1};
}

TEST(Symbols, PredefinedNames) {
  EXPECT_EQ(init_code("", "$actor $action $dobject $ndobjects $iobject $ocount"),
            (std::vector<uint8_t>{65, 66, 67, 68, 69, 70}));
  EXPECT_EQ(init_code("(variable score)", "score"), (std::vector<uint8_t>{71}));
  Compiled c = compile("(adventure a 1)\n");
  EXPECT_EQ(c.file().words(), (std::vector<std::pair<std::string, uint16_t>>{{"to", 1}}));
  EXPECT_EQ(c.file().word_type(1), WT_PREPOSITION);
  EXPECT_EQ(statistic(c.console, "variables"), 6);
}

TEST(Symbols, RedeclaringAVariableOrPropertyIsQuiet) {
  Compiled c =
      compile("(adventure a 1)\n(variable v v)\n(variable v)\n(property p p)\n(init v p)\n");
  EXPECT_EQ(c.messages(), "[ compiling init code ]\n");
  EXPECT_EQ(statistic(c.console, "variables"), 7);
  EXPECT_EQ(c.code(), (std::vector<uint8_t>{6, 71, 129, 31}));
}

TEST(Symbols, NamesOfTheWrongKind) {
  struct Case {
    std::string statement;
    std::string message;
  };
  const Case cases[] = {
      {"(variable t)", "Not a variable"}, {"(property nil)", "Not a property"},
      {"(define (t))", "Not an action"},  {"(define t 5)", "Already defined"},
      {"(object nil)", "Not an object"},  {"(action t)", "Not an action"},
  };
  for (const Case& k : cases) {
    Compiled c = compile("(adventure a 1)\n" + k.statement + "\n");
    EXPECT_NE(c.messages().find(">>> " + k.message + " <<<"), std::string::npos) << k.statement;
    EXPECT_EQ(statistic(c.console, "errors"), 1) << k.statement;
  }
  // t keeps its value.
  EXPECT_EQ(init_code("(variable t)", "(+ t 0)"), (std::vector<uint8_t>{4, 6, 128, 8}));
}

TEST(Symbols, ConstantOperands) {
  struct Case {
    std::string prelude;
    std::vector<uint8_t> code_of_c;
  };
  const Case cases[] = {
      {"(define c 10)", {138}},
      {"(define c -300)", {19, 0xD4, 0xFE}},
      {"(define weight 10 c weight)", {138}},
      {"(variable v) (define c v)", {135}},  // a variable's number, not its contents
      {"(property p q) (define c q)", {130}},
      {"(define c \"str\")", {128}},
      {"(define c lamp)", {129}},  // a new object
      {"(define c t)", {193}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(init_code(k.prelude, "(+ c 0)"), [&] {
      std::vector<uint8_t> v = k.code_of_c;
      v.insert(v.end(), {6, 128, 8});
      return v;
    }()) << k.prelude;
}

TEST(Symbols, ConstantDefinedFromAnUnknownNameMakesAnObject) {
  Compiled c =
      compile("(adventure a 1)\n(define lamp-weight lamp)\n(object lamp)\n(init lamp-weight)\n");
  EXPECT_EQ(c.messages(), "[ object: lamp ]\n[ compiling init code ]\n");
  EXPECT_EQ(c.file().object_count(), 1);
  EXPECT_EQ(c.code(), (std::vector<uint8_t>{6, 129, 31}));
}

TEST(Symbols, DefineXAsXMakesTheObjectFirst) {
  Compiled c = compile("(adventure a 1)\n(define x x)\n");
  EXPECT_NE(c.messages().find(">>> Already defined <<<"), std::string::npos);
  EXPECT_NE(c.messages().find(">>> Object x is undefined <<<"), std::string::npos);
  EXPECT_EQ(statistic(c.console, "objects"), 1);
}

TEST(Symbols, BadConstantOperandIsZero) {
  Compiled c = compile("(adventure a 1)\n(define c (\n(init c)\n");
  EXPECT_NE(c.messages().find(">>> Expecting identifier, number or string <<<"), std::string::npos);
}

TEST(Symbols, ObjectAndActionLimits) {
  std::string many_objects = "(adventure a 1)\n(init";
  for (int i = 1; i <= 501; ++i)
    many_objects += " o" + std::to_string(i);
  Compiled c = compile(many_objects + ")\n");
  EXPECT_EQ(statistic(c.console, "objects"), 500);
  EXPECT_NE(c.messages().find(">>> too many objects <<<"), std::string::npos);
  std::vector<uint8_t> code = c.code();
  // The 501st name loads 500, the number in hand.
  EXPECT_EQ(std::vector<uint8_t>(code.end() - 4, code.end()),
            (std::vector<uint8_t>{19, 0xF4, 1, 31}));

  std::string many_actions = "(adventure a 1)\n";
  for (int i = 1; i <= 201; ++i)
    many_actions += "(action a" + std::to_string(i) + ")\n";
  Compiled d = compile(many_actions);
  EXPECT_EQ(statistic(d.console, "actions"), 200);
  EXPECT_NE(d.messages().find(">>> too many actions <<<"), std::string::npos);
  // Nothing is filed for the 201st: action 200 keeps its own record.
  DataFile f = d.file();
  EXPECT_EQ(f.action_record(200), f.action_record(199) + 8);
}

TEST(Globals, Adventure) {
  Compiled c = compile("(adventure Castle-Of-Doom-And-Despair 3)\n");
  EXPECT_EQ(c.file().adventure_name(), "castle-of-doom-and");
  EXPECT_EQ(c.file().field(header::kAdventureVersion), 3);
  Compiled later = compile("(adventure one 1)\n(adventure two 2)\n");
  EXPECT_EQ(later.file().adventure_name(), "two");
  Compiled bad = compile("(adventure 5 x)\n");
  EXPECT_EQ(bad.messages(), located("Expecting IDENTIFIER", 1, "(adventure 5 x)\n\n", 13) +
                                located("Expecting NUMBER", 1, "(adventure 5 x)\n\n", 15));
  EXPECT_EQ(bad.file().adventure_name(), "5");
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

TEST(Globals, ListsEndedByOtherTokens) {
  Compiled c = compile("(adventure a 1)\n(adjective red 5)\n");
  EXPECT_EQ(c.messages(), located("Expecting )", 2, "(adjective red 5)\n\n", 17) +
                              located("Expecting EOF", 2, "(adjective red 5)\n\n", 17));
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

TEST(Globals, DefaultErrors) {
  Compiled c = compile("(adventure a 1)\n(default (verb required))\n");
  std::string line = "(default (verb required))\n\n";
  EXPECT_EQ(c.messages(), located("Unknown default definition statement type", 2, line, 15) +
                              located("Expecting )", 2, line, 24) +
                              located("Expecting EOF", 2, line, 24));
  Compiled m = compile("(adventure a 1)\n(default (actor maybe))\n");
  EXPECT_NE(m.messages().find(">>> Expecting: REQUIRED, FORBIDDEN or OPTIONAL <<<"),
            std::string::npos);
}

TEST(Globals, DefaultsReachOnlyLaterActions) {
  Compiled c = compile("(adventure a 1)\n(action one)\n(default (actor))\n(action two)\n");
  DataFile f = c.file();
  EXPECT_EQ(f.action(1).required_flags, 0);
  EXPECT_EQ(f.action(2).required_flags, PHRASE_ACTOR);
}

}  // namespace
}  // namespace morlix::test
