// The bytecode of expressions, special forms and routines, byte for byte.
#include <gtest/gtest.h>

#include "codegen/opcodes.h"
#include "support.h"

namespace morlix::test {
namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  std::string source;  // statements after (adventure a 1)
  Bytes code;          // the code space from offset 1
};

void expect_code(const Case& k) {
  Compiled c = compile("(adventure a 1)\n" + k.source + "\n");
  EXPECT_EQ(c.code(), k.code) << k.source << "\n" << c.messages();
}

TEST(Encodings, LiteralsAtEveryBoundary) {
  const Case cases[] = {
      {"(init 0 63 64 255 256)", {6, 128, 191, 35, 64, 35, 255, 19, 0, 1, 31}},
      {"(init -1 -63 -64 -255 -256)", {6, 193, 255, 36, 64, 36, 255, 19, 0, 255, 31}},
      {"(init -32768 32767 -3 1000)", {6, 19, 0, 128, 19, 255, 127, 195, 19, 232, 3, 31}},
      {"(init \"s\")", {6, 128, 31}},  // a first string at unit 0 loads like 0
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Encodings, VariablesAtEveryBoundary) {
  std::string declare = "(variable";
  for (int i = 7; i <= 256; ++i)
    declare += " v" + std::to_string(i);
  declare += ")";
  const Case cases[] = {
      {declare + "(init $actor v31 v32 v255 v256)", {6, 65, 95, 33, 32, 33, 255, 20, 0, 1, 31}},
      {declare + "(init (setq $actor 0) (setq v31 0) (setq v32 0) (setq v255 0) (setq v256 0))",
       {6, 128, 97, 128, 127, 128, 34, 32, 128, 34, 255, 128, 23, 0, 1, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Expressions, BuiltInFamilies) {
  const Case cases[] = {
      {"(init (terpri))", {6, TERPRI, 31}},
      {"(init (not 1))", {6, 129, NOT, 31}},
      {"(init (+ 1 2) (- 1 2) (* 1 2) (/ 1 2) (% 1 2))",
       {6,   129,      6,   130, ADD, 129,    6,   130, SUBTRACT, 129,       6,
        130, MULTIPLY, 129, 6,   130, DIVIDE, 129, 6,   130,      REMAINDER, 31}},
      {"(init (& 1 2) (| 1 2) (~ 1) (< 1 2) (= 1 2) (> 1 2))",
       {6, 129, 6,    130, BIT_AND, 129, 6,     130, BIT_OR, 129, BIT_NOT, 129,
        6, 130, LESS, 129, 6,       130, EQUAL, 129, 6,      130, GREATER, 31}},
      {"(init (setp 1 2 3) (getp 1 2) (class 1) (match 1 2))",
       {6, 129, 6, 130, 6, 131, SETP, 129, 6, 130, GETP, 129, CLASS, 129, 6, 130, MATCH, 31}},
      {"(init (print 1) (print-number 1) (print-noun 1) (rand 1) (vowel 1))",
       {6, 129, PRINT, 129, PRINT_NUMBER, 129, PRINT_NOUN, 129, RAND, 129, VOWEL, 31}},
      {"(init (finish) (chain) (abort) (exit) (save) (restore) (restart) (yes-or-no) (randomize))",
       {6, FINISH, CHAIN, ABORT, EXIT, SAVE, RESTORE, RESTART, YES_OR_NO, RANDOMIZE, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Expressions, Calls) {
  const Case cases[] = {
      {"(init (5))", {6, 133, 32, 0, 31}},
      {"(define (f)) (init (f) (f 1 2))", {6, 31, 6, 129, 32, 0, 129, 6, 129, 6, 130, 32, 2, 31}},
      {"(init ((getp 1 2) 3))", {6, 129, 6, 130, GETP, 6, 131, CALL, 1, 31}},
      {"(init (\"s\" 1))", {6, 128, 6, 129, CALL, 1, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Expressions, BuiltInsAndFormsBeforeSymbols) {
  // A function named print: (print x) is still the built-in, print alone is
  // the function's action number.
  expect_code({"(define (print)) (init (print 1) print (cond))",
               {6, 31, 6, 129, PRINT, 129, LOAD_NIL, 31}});
}

TEST(Expressions, IdentifierResolution) {
  const Case cases[] = {
      // argument, temporary, global variable of the same name
      {"(variable x) (define (f x &aux y) x y)", {44, 1, 6, 40, 0, 42, 0, 31}},
      {"(define (f x &aux x) x)", {44, 1, 6, 40, 0, 31}},  // arguments hide temporaries
      {"(define (f t nil) t nil (setq t 1))", {6, 4, 5, 129, 41, 1, 31}},
      {"(define c 300) (property p) (action go) (init c p go lamp)",
       {6, 19, 44, 1, 129, 129, 129, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(SpecialForms, Shapes) {
  const Case cases[] = {
      {"(init (and) (cond) (progn) (or) (return))", {6, 5, 5, 5, 4, 5, 31, 31}},
      {"(init (while t))", {6, 4, 2, 9, 0, 3, 2, 0, 31}},
      {"(init (cond (t 1)))", {6, 4, 2, 10, 0, 129, 3, 10, 0, 31}},
      {"(init (if 1 2))", {6, 129, 2, 7, 0, 130, 31}},
      {"(init (if 1 2 3))", {6, 129, 2, 10, 0, 130, 3, 11, 0, 131, 31}},
      {"(init (and 1 2 3))", {6, 129, 2, 14, 0, 130, 2, 14, 0, 131, 2, 14, 0, 31}},
      {"(init (or 1 2))", {6, 129, 1, 10, 0, 130, 1, 10, 0, 31}},
      {"(init (cond (1 2 3) (4)))",
       {6, 129, 2, 11, 0, 130, 131, 3, 18, 0, 132, 2, 18, 0, 3, 18, 0, 31}},
      {"(init (cond (1)))", {6, 129, 2, 9, 0, 3, 9, 0, 31}},
      {"(init (while 1 2 3))", {6, 129, 2, 11, 0, 130, 131, 3, 2, 0, 31}},
      {"(init (progn 1 2))", {6, 129, 130, 31}},
      {"(init (return 7))", {6, 135, 31, 31}},
      {"(init (send 1 2))", {6, 5, 6, 129, 6, 130, SEND, 2, 31}},
      {"(init (send 1 2 3 4))", {6, 5, 6, 129, 6, 130, 6, 131, 6, 132, SEND, 4, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(SpecialForms, Setq) {
  const Case cases[] = {
      {"(init (setq x 5))", {6, 133, 103, 31}},  // a new global variable, number 7
      {"(define (f a &aux x y) (setq y a))", {44, 2, 6, 40, 0, 43, 0, 31}},
      {"(define (f a b) (setq a 1))", {6, 129, 41, 1, 31}},
      {"(object lamp) (init (setq lamp 1))",
       {6, 129, 97, 31}},                                     // "Not a variable": object 1's number
      {"(init (setq t 1) (setq nil 2))", {6, 129, 130, 31}},  // below 1: no store at all
  };
  for (const Case& k : cases)
    expect_code(k);
  Compiled c = compile("(adventure a 1)\n(init (setq x x))\n");
  EXPECT_NE(c.messages().find(">>> Not a variable <<<"), std::string::npos);
  EXPECT_EQ(c.code(), (Bytes{6, 129, 97, 31}));
}

TEST(SpecialForms, SendSuper) {
  const Case cases[] = {
      {"(object box (method (m) (send-super m)))", {6, 129, 6, 40, 1, 6, 129, SEND, 2, 31}},
      {"(object a) (object box (method (m x) (send-super m x)))",
       {6, 130, 6, 40, 2, 6, 129, 6, 40, 0, SEND, 3, 31}},
      {"(object box (method (m self) (send-super m)))", {6, 129, 6, 40, 0, 6, 129, SEND, 2, 31}},
  };
  for (const Case& k : cases)
    expect_code(k);
  Compiled c = compile("(adventure a 1)\n(init (send-super m))\n");
  EXPECT_NE(c.messages().find(">>> send-super outside a method <<<"), std::string::npos);
  EXPECT_EQ(c.code(), (Bytes{6, 128, 6, 40, 0, 6, 129, SEND, 2, 31}));
}

TEST(Routines, FunctionsAndTheirRecords) {
  Compiled c =
      compile("(adventure a 1)\n(define (f))\n(define (g a &aux) a)\n(define (h a a) a)\n");
  EXPECT_EQ(c.messages(), "[ function: f ]\n[ function: g ]\n[ function: h ]\n");
  EXPECT_EQ(c.code(), (Bytes{6, 31, 6, 40, 0, 31, 6, 40, 0, 31}));
  DataFile f = c.file();
  EXPECT_EQ(f.action_count(), 3);
  EXPECT_EQ(f.action_code(1), 1);
  EXPECT_EQ(f.action_code(2), 3);
  EXPECT_EQ(f.action_code(3), 7);
  uint16_t record = f.action_record(1);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(f.data_byte(record + i), 0);
}

TEST(Routines, Handlers) {
  Compiled c = compile("(adventure a 1)\n(init)\n(update 1)\n(init 2)\n(after)\n(before)\n");
  EXPECT_EQ(c.messages(),
            "[ compiling init code ]\n[ compiling update code ]\n[ compiling init code ]\n"
            "[ compiling after code ]\n[ compiling before code ]\n");
  DataFile f = c.file();
  EXPECT_EQ(f.field(header::kInitCode), 6);
  EXPECT_EQ(f.field(header::kUpdateCode), 3);
  EXPECT_EQ(f.field(header::kBeforeCode), 11);
  EXPECT_EQ(f.field(header::kAfterCode), 9);
  EXPECT_EQ(f.field(header::kErrorCode), 0);
}

TEST(Routines, MethodsTakeActionNumbersWithoutSymbols) {
  Compiled c = compile(
      "(adventure a 1)\n(action a1)\n(define (f2))\n(action a3)\n"
      "(object box (method (m x) x) (method (n) self))\n(init m n)\n");
  EXPECT_EQ(statistic(c.console, "actions"), 5);
  DataFile f = c.file();
  uint16_t box = f.object_record(1);
  EXPECT_EQ(f.data_word(box + 6), 2);
  EXPECT_EQ(f.data_word(box + 8), 0x8001);  // property m, a method
  EXPECT_EQ(f.data_word(box + 10), 4);
  EXPECT_EQ(f.data_word(box + 12), 0x8002);
  EXPECT_EQ(f.data_word(box + 14), 5);
  std::vector<uint8_t> code = f.code();
  EXPECT_EQ(code[f.action_code(4) + 1], 40);  // x is argument 0
  EXPECT_EQ(code[f.action_code(4) + 2], 0);
  EXPECT_EQ(code[f.action_code(5) + 2], 1);  // self is 1 without declared arguments
}

TEST(Recovery, MissingAndSurplusOperands) {
  struct Message {
    std::string source;
    Bytes code;
    std::string messages;
  };
  const Message cases[] = {
      {"(init (+ 1) 2)",
       {6, 129, 6, ADD, 31},
       "[ compiling init code ]\n" + located("Expecting expression", 2, "(init (+ 1) 2)\n\n", 11) +
           located("Expecting )", 2, "(init (+ 1) 2)\n\n", 14)},
      {"(init (not 1 2))",
       {6, 129, NOT, 31},
       "[ compiling init code ]\n" + located("Expecting )", 2, "(init (not 1 2))\n\n", 15) +
           located("Expecting EOF", 2, "(init (not 1 2))\n\n", 16)},
      {"(init ())",
       {6, CALL, 0, 31},
       "[ compiling init code ]\n" + located("Expecting expression", 2, "(init ())\n\n", 8) +
           located("Expecting )", 3, "\n", 1)},
      {"(init (if 1 2 3 4))",
       {6, 129, 2, 10, 0, 130, 3, 11, 0, 131, 31},
       "[ compiling init code ]\n" + located("Expecting )", 2, "(init (if 1 2 3 4))\n\n", 18) +
           located("Expecting EOF", 2, "(init (if 1 2 3 4))\n\n", 19)},
      {"(init (cond 1 (2)))",
       {6, 130, CALL, 0, 2, 11, 0, 3, 11, 0, 31},
       "[ compiling init code ]\n" + located("Expecting (", 2, "(init (cond 1 (2)))\n\n", 14) +
           located("Expecting )", 3, "\n", 1)},
  };
  for (const Message& k : cases) {
    Compiled c = compile("(adventure a 1)\n" + k.source + "\n");
    EXPECT_EQ(c.code(), k.code) << k.source;
    EXPECT_EQ(c.messages(), k.messages) << k.source;
  }
}

TEST(Recovery, EndOfInputInsideUnfinishedForms) {
  struct Unfinished {
    std::string source;
    int expecting_close;
  };
  const Unfinished cases[] = {
      {"(init (cond (1 2", 3},           // clause, cond, body
      {"(init (and 1 (or 2 (progn", 4},  // progn, or, and, body
      {"(init (while 1 (f 2 (send 3 4", 4},
      {"(define (f a &aux b", 2},     // temporaries, body
      {"(define (f a", 2},            // arguments, body
      {"(object box (method (m", 3},  // arguments, body, object
      {"(action go (code (+ 1", 3},   // built-in, code, action
  };
  for (const Unfinished& k : cases) {
    Compiled c = compile("(adventure a 1)\n" + k.source);
    EXPECT_EQ(c.status, 0) << k.source;
    ASSERT_TRUE(c.has_file()) << k.source;
    size_t count = 0;
    for (size_t at = 0; (at = c.messages().find(">>> Expecting ) <<<", at)) != std::string::npos;
         ++at)
      ++count;
    EXPECT_EQ(count, static_cast<size_t>(k.expecting_close)) << k.source << "\n" << c.messages();
  }
}

TEST(Recovery, DeepNestingIsFatalNotACrash) {
  Compiled ok = compile("(adventure a 1)\n(init " + std::string(999, '(') + "1" +
                        std::string(999, ')') + ")\n");
  EXPECT_EQ(ok.status, 0);
  Compiled deep = compile("(adventure a 1)\n(init " + std::string(1000000, '(') + ")\n");
  EXPECT_EQ(deep.status, 1);
  EXPECT_EQ(deep.console,
            std::string(kBanner) + "[ compiling init code ]\nExpression nested too deeply\n");
}

TEST(Recovery, CountsAndIndexesAbove255) {
  std::string args;
  for (int i = 0; i < 257; ++i)
    args += " a" + std::to_string(i);
  Compiled c = compile("(adventure a 1)\n(define (f" + args + ") a0)\n(init (f" + args + "))\n");
  EXPECT_NE(c.messages().find(">>> Too many arguments <<<"), std::string::npos);
  std::vector<uint8_t> code = c.code();
  EXPECT_EQ(code[1], 40);
  EXPECT_EQ(code[2], 256 & 0xFF);
  EXPECT_EQ(code[code.size() - 2], 257 & 0xFF);        // CALL's count, cut to 8 bits
  EXPECT_EQ(statistic(c.console, "errors"), 2 + 257);  // two counts plus 257 undefined objects

  Compiled t = compile("(adventure a 1)\n(define (f &aux" + args + ") a0)\n");
  EXPECT_EQ(t.code()[0], RESERVE_TEMPORARIES);
  EXPECT_EQ(t.code()[1], 257 & 0xFF);
  EXPECT_EQ(statistic(t.console, "errors"), 2);
}

}  // namespace
}  // namespace morlix::test
