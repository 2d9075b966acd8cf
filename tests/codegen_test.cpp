// The bytecode of expressions, special forms and routines, as disassembly
// text: every instruction, operand and jump target of the code space.
#include <gtest/gtest.h>

#include "codegen/opcodes.h"
#include "support.h"

namespace morlix::test {
namespace {

struct Case {
  std::string source;  // statements after (adventure a 1)
  std::string code;    // the code space from offset 1, as Compiled::code_text gives it
};

void expect_code(const Case& k) {
  Compiled c = compile("(adventure a 1)\n" + k.source + "\n");
  EXPECT_EQ(c.code_text(), k.code) << k.source << "\n" << c.messages();
}

// The shortest encoding wins: magnitudes up to 63 sit in the opcode, up to 255 take one operand
// byte, and the rest take a word. LOAD_NEGATIVE_BYTE carries the magnitude, so -64 shows as 64.
TEST(Encodings, LiteralsAtEveryBoundary) {
  const Case cases[] = {
      {"(init 0 63 64 255 256)",
       "PUSH; LOAD_SMALL 0; LOAD_SMALL 63; LOAD_LITERAL_BYTE 64; LOAD_LITERAL_BYTE 255; "
       "LOAD_LITERAL 256; RETURN"},
      {"(init -1 -63 -64 -255 -256)",
       "PUSH; LOAD_SMALL_NEGATIVE -1; LOAD_SMALL_NEGATIVE -63; LOAD_NEGATIVE_BYTE 64; "
       "LOAD_NEGATIVE_BYTE 255; LOAD_LITERAL -256; RETURN"},
      {"(init -32768 32767 -3 1000)",
       "PUSH; LOAD_LITERAL -32768; LOAD_LITERAL 32767; LOAD_SMALL_NEGATIVE -3; LOAD_LITERAL 1000; "
       "RETURN"},
      {"(init \"s\")", "PUSH; LOAD_SMALL 0; RETURN"},  // a first string at unit 0 loads like 0
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Encodings, VariablesAtEveryBoundary) {
  std::string declare = "(variable";
  // Names start at v7 because the first variable a game declares gets number 7; that way vN is
  // variable number N. $actor supplies number 1.
  for (int i = 7; i <= 256; ++i)
    declare += " v" + std::to_string(i);
  declare += ")";
  // Loads and stores change form at the same places: 31 is the last number inside the opcode, 255
  // the last in a byte, and 256 needs a word.
  const Case cases[] = {
      {declare + "(init $actor v31 v32 v255 v256)",
       "PUSH; LOAD_VARIABLE_SHORT 1; LOAD_VARIABLE_SHORT 31; LOAD_VARIABLE_BYTE 32; "
       "LOAD_VARIABLE_BYTE 255; LOAD_VARIABLE 256; RETURN"},
      {declare + "(init (setq $actor 0) (setq v31 0) (setq v32 0) (setq v255 0) (setq v256 0))",
       "PUSH; LOAD_SMALL 0; STORE_VARIABLE_SHORT 1; LOAD_SMALL 0; STORE_VARIABLE_SHORT 31; "
       "LOAD_SMALL 0; STORE_VARIABLE_BYTE 32; LOAD_SMALL 0; STORE_VARIABLE_BYTE 255; LOAD_SMALL 0; "
       "STORE_VARIABLE 256; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
}

// A first operand is loaded, pushed, and followed by the second and then the operator, so n
// operands need n - 1 pushes: setp has two, not has none. The PUSH at the front belongs to the
// handler body, not to an expression.
TEST(Expressions, BuiltInFamilies) {
  const Case cases[] = {
      {"(init (terpri))", "PUSH; TERPRI; RETURN"},
      {"(init (not 1))", "PUSH; LOAD_SMALL 1; NOT; RETURN"},
      {"(init (+ 1 2) (- 1 2) (* 1 2) (/ 1 2) (% 1 2))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; ADD; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; SUBTRACT; "
       "LOAD_SMALL 1; PUSH; LOAD_SMALL 2; MULTIPLY; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; DIVIDE; "
       "LOAD_SMALL 1; PUSH; LOAD_SMALL 2; REMAINDER; RETURN"},
      {"(init (& 1 2) (| 1 2) (~ 1) (< 1 2) (= 1 2) (> 1 2))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; BIT_AND; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; BIT_OR; "
       "LOAD_SMALL 1; BIT_NOT; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; LESS; LOAD_SMALL 1; PUSH; "
       "LOAD_SMALL 2; EQUAL; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; GREATER; RETURN"},
      {"(init (setp 1 2 3) (getp 1 2) (class 1) (match 1 2))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; PUSH; LOAD_SMALL 3; SETP; LOAD_SMALL 1; PUSH; "
       "LOAD_SMALL 2; GETP; LOAD_SMALL 1; CLASS; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; MATCH; RETURN"},
      {"(init (print 1) (print-number 1) (print-noun 1) (rand 1) (vowel 1))",
       "PUSH; LOAD_SMALL 1; PRINT; LOAD_SMALL 1; PRINT_NUMBER; LOAD_SMALL 1; PRINT_NOUN; "
       "LOAD_SMALL 1; RAND; LOAD_SMALL 1; VOWEL; RETURN"},
      {"(init (finish) (chain) (abort) (exit) (save) (restore) (restart) (yes-or-no) (randomize))",
       "PUSH; FINISH; CHAIN; ABORT; EXIT; SAVE; RESTORE; RESTART; YES_OR_NO; RANDOMIZE; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
}

// The thing called is evaluated first, and a PUSH precedes each argument, so CALL's operand counts
// arguments only: (f 1 2) ends in CALL 2. Anything may stand in the function position, even a
// number or a string; f itself loads as its action number, 1.
TEST(Expressions, Calls) {
  const Case cases[] = {
      {"(init (5))", "PUSH; LOAD_SMALL 5; CALL 0; RETURN"},
      {"(define (f)) (init (f) (f 1 2))",
       "PUSH; RETURN; PUSH; LOAD_SMALL 1; CALL 0; LOAD_SMALL 1; PUSH; LOAD_SMALL 1; PUSH; "
       "LOAD_SMALL 2; CALL 2; RETURN"},
      {"(init ((getp 1 2) 3))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; GETP; PUSH; LOAD_SMALL 3; CALL 1; RETURN"},
      {"(init (\"s\" 1))", "PUSH; LOAD_SMALL 0; PUSH; LOAD_SMALL 1; CALL 1; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
}

TEST(Expressions, BuiltInsAndFormsBeforeSymbols) {
  // A function named print: (print x) is still the built-in, print alone is
  // the function's action number.
  expect_code({"(define (print)) (init (print 1) print (cond))",
               "PUSH; RETURN; PUSH; LOAD_SMALL 1; PRINT; LOAD_SMALL 1; LOAD_NIL; RETURN"});
}

// Arguments are looked up before temporaries, and those before globals. t and nil load as
// constants even when arguments bear their names, yet setq does store to such an argument. A name
// nobody declared, like lamp, becomes an object and loads its number.
TEST(Expressions, IdentifierResolution) {
  const Case cases[] = {
      // argument, temporary, global variable of the same name
      {"(variable x) (define (f x &aux y) x y)",
       "RESERVE_TEMPORARIES 1; PUSH; LOAD_ARGUMENT 0; LOAD_TEMPORARY 0; RETURN"},
      {"(define (f x &aux x) x)",
       "RESERVE_TEMPORARIES 1; PUSH; LOAD_ARGUMENT 0; RETURN"},  // arguments hide temporaries
      {"(define (f t nil) t nil (setq t 1))",
       "PUSH; LOAD_T; LOAD_NIL; LOAD_SMALL 1; STORE_ARGUMENT 1; RETURN"},
      {"(define c 300) (property p) (action go) (init c p go lamp)",
       "PUSH; LOAD_LITERAL 300; LOAD_SMALL 1; LOAD_SMALL 1; LOAD_SMALL 1; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
}

// Numbers before a colon are code offsets that jumps land on. For (if 1 2 3): PUSH is at 1, the
// test at 2, the three-byte conditional jump at 3, the first branch at 6 and its JUMP at 7, so the
// else branch starts at 10 and the end is 11. The last test of and, or and cond also jumps, even
// though its target is the next instruction. An empty or yields t; the other empty forms yield
// nil.
TEST(SpecialForms, Shapes) {
  const Case cases[] = {
      {"(init (and) (cond) (progn) (or) (return))",
       "PUSH; LOAD_NIL; LOAD_NIL; LOAD_NIL; LOAD_T; LOAD_NIL; RETURN; RETURN"},
      {"(init (while t))", "PUSH; 2: LOAD_T; JUMP_IF_FALSE 9; JUMP 2; 9: RETURN"},
      {"(init (cond (t 1)))", "PUSH; LOAD_T; JUMP_IF_FALSE 10; LOAD_SMALL 1; JUMP 10; 10: RETURN"},
      {"(init (if 1 2))", "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 7; LOAD_SMALL 2; 7: RETURN"},
      {"(init (if 1 2 3))",
       "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 10; LOAD_SMALL 2; JUMP 11; 10: LOAD_SMALL 3; 11: RETURN"},
      {"(init (and 1 2 3))",
       "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 14; LOAD_SMALL 2; JUMP_IF_FALSE 14; LOAD_SMALL 3; "
       "JUMP_IF_FALSE 14; 14: RETURN"},
      {"(init (or 1 2))",
       "PUSH; LOAD_SMALL 1; JUMP_IF_TRUE 10; LOAD_SMALL 2; JUMP_IF_TRUE 10; 10: RETURN"},
      {"(init (cond (1 2 3) (4)))",
       "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 11; LOAD_SMALL 2; LOAD_SMALL 3; JUMP 18; 11: LOAD_SMALL "
       "4; JUMP_IF_FALSE 18; JUMP 18; 18: RETURN"},
      {"(init (cond (1)))", "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 9; JUMP 9; 9: RETURN"},
      {"(init (while 1 2 3))",
       "PUSH; 2: LOAD_SMALL 1; JUMP_IF_FALSE 11; LOAD_SMALL 2; LOAD_SMALL 3; JUMP 2; 11: RETURN"},
      {"(init (progn 1 2))", "PUSH; LOAD_SMALL 1; LOAD_SMALL 2; RETURN"},
      {"(init (return 7))", "PUSH; LOAD_SMALL 7; RETURN; RETURN"},
      {"(init (send 1 2))",
       "PUSH; LOAD_NIL; PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; SEND 2; RETURN"},
      {"(init (send 1 2 3 4))",
       "PUSH; LOAD_NIL; PUSH; LOAD_SMALL 1; PUSH; LOAD_SMALL 2; PUSH; LOAD_SMALL 3; PUSH; "
       "LOAD_SMALL 4; SEND 4; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
}

// Arguments and temporaries are numbered from the last one declared, which is 0: in (f a b), a is
// argument 1, and with &aux x y, y is temporary 0.
TEST(SpecialForms, Setq) {
  const Case cases[] = {
      {"(init (setq x 5))",
       "PUSH; LOAD_SMALL 5; STORE_VARIABLE_SHORT 7; RETURN"},  // a new global variable, number 7
      {"(define (f a &aux x y) (setq y a))",
       "RESERVE_TEMPORARIES 2; PUSH; LOAD_ARGUMENT 0; STORE_TEMPORARY 0; RETURN"},
      {"(define (f a b) (setq a 1))", "PUSH; LOAD_SMALL 1; STORE_ARGUMENT 1; RETURN"},
      {"(object lamp) (init (setq lamp 1))",
       "PUSH; LOAD_SMALL 1; STORE_VARIABLE_SHORT 1; RETURN"},  // "Not a variable": object 1's
                                                               // number
      {"(init (setq t 1) (setq nil 2))",
       "PUSH; LOAD_SMALL 1; LOAD_SMALL 2; RETURN"},  // below 1: no store at all
  };
  for (const Case& k : cases)
    expect_code(k);
  // The value is compiled before the target is resolved. The x on the right therefore becomes
  // undefined object 1 first, and the target then finds that object instead of creating variable
  // 7, as (setq x 5) does.
  Compiled c = compile("(adventure a 1)\n(init (setq x x))\n");
  EXPECT_NE(c.messages().find(">>> Not a variable <<<"), std::string::npos);
  EXPECT_EQ(c.code_text(), "PUSH; LOAD_SMALL 1; STORE_VARIABLE_SHORT 1; RETURN");
}

// The sequence is that of send, but the number of the enclosing object takes the place of the
// leading nil. The receiver is self, numbered two above the first... of the declared arguments'
// count plus one: 1 with none, 2 with one. A declared argument called self hides it, hence
// LOAD_ARGUMENT 0 in the last case.
TEST(SpecialForms, SendSuper) {
  const Case cases[] = {
      {"(object box (method (m) (send-super m)))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_ARGUMENT 1; PUSH; LOAD_SMALL 1; SEND 2; RETURN"},
      {"(object a) (object box (method (m x) (send-super m x)))",
       "PUSH; LOAD_SMALL 2; PUSH; LOAD_ARGUMENT 2; PUSH; LOAD_SMALL 1; PUSH; LOAD_ARGUMENT 0; SEND "
       "3; RETURN"},
      {"(object box (method (m self) (send-super m)))",
       "PUSH; LOAD_SMALL 1; PUSH; LOAD_ARGUMENT 0; PUSH; LOAD_SMALL 1; SEND 2; RETURN"},
  };
  for (const Case& k : cases)
    expect_code(k);
  // Without an enclosing object the error is reported and code still comes out, with 0 for both
  // the object number and the self argument.
  Compiled c = compile("(adventure a 1)\n(init (send-super m))\n");
  EXPECT_NE(c.messages().find(">>> send-super outside a method <<<"), std::string::npos);
  EXPECT_EQ(c.code_text(),
            "PUSH; LOAD_SMALL 0; PUSH; LOAD_ARGUMENT 0; PUSH; LOAD_SMALL 1; SEND 2; RETURN");
}

TEST(Routines, FunctionsAndTheirRecords) {
  // An &aux with no names after it reserves nothing, so g starts with a plain PUSH. In h the later
  // of the two arguments called a is found, number 0.
  Compiled c =
      compile("(adventure a 1)\n(define (f))\n(define (g a &aux) a)\n(define (h a a) a)\n");
  EXPECT_EQ(c.messages(), "[ function: f ]\n[ function: g ]\n[ function: h ]\n");
  EXPECT_EQ(c.code_text(),
            "PUSH; RETURN; PUSH; LOAD_ARGUMENT 0; RETURN; PUSH; LOAD_ARGUMENT 0; RETURN");
  DataFile f = c.file();
  EXPECT_EQ(f.action_count(), 3);
  // f takes two bytes at 1 and 2; g takes four, from 3 to 6, as LOAD_ARGUMENT has an operand byte;
  // h therefore begins at 7.
  EXPECT_EQ(f.action_code(1), 1);
  EXPECT_EQ(f.action_code(2), 3);
  EXPECT_EQ(f.action_code(3), 7);
  // A routine's record: no verbs, prepositions or flags.
  const Action& routine = f.action(1);
  EXPECT_TRUE(routine.verb_phrases.empty() && routine.prepositions.empty());
  EXPECT_EQ(routine.required_flags | routine.optional_flags, 0);
  EXPECT_EQ(routine.kind, ActionKind::kFunction);
}

TEST(Routines, Handlers) {
  Compiled c = compile("(adventure a 1)\n(init)\n(update 1)\n(init 2)\n(after)\n(before)\n");
  EXPECT_EQ(c.messages(),
            "[ compiling init code ]\n[ compiling update code ]\n[ compiling init code ]\n"
            "[ compiling after code ]\n[ compiling before code ]\n");
  DataFile f = c.file();
  // The second init wins: the first stays in the code space at 1, but the header points at 6. A
  // handler that is absent, like the error one, leaves 0.
  EXPECT_EQ(f.field(header::kInitCode), 6);
  EXPECT_EQ(f.field(header::kUpdateCode), 3);
  EXPECT_EQ(f.field(header::kBeforeCode), 11);
  EXPECT_EQ(f.field(header::kAfterCode), 9);
  EXPECT_EQ(f.field(header::kErrorCode), 0);
}

TEST(Routines, MethodsTakeActionNumbersWithoutSymbols) {
  // Methods draw on the same counter as actions and functions: a1, f2 and a3 take 1 to 3, the
  // methods 4 and 5. Their names become properties instead, which is why init can mention m and n.
  Compiled c = compile(
      "(adventure a 1)\n(action a1)\n(define (f2))\n(action a3)\n"
      "(object box (method (m x) x) (method (n) self))\n(init m n)\n");
  EXPECT_EQ(statistic(c.console, "actions"), 5);
  DataFile f = c.file();
  const Object& box = f.object(1);
  ASSERT_EQ(box.properties.size(), 2u);
  for (int i = 0; i < 2; ++i) {  // properties m and n, methods 4 and 5
    EXPECT_EQ(box.properties[i].number, i + 1);
    EXPECT_TRUE(box.properties[i].class_bit);
    EXPECT_EQ(box.properties[i].method_action, 4 + i);
  }
  // This vector is indexed by code offset, unused byte 0 included, so +0 is the method's PUSH, +1
  // the LOAD_ARGUMENT opcode and +2 its operand.
  std::vector<uint8_t> code = f.code();
  EXPECT_EQ(code[f.action_code(4) + 1], 40);  // x is argument 0
  EXPECT_EQ(code[f.action_code(4) + 2], 0);
  EXPECT_EQ(code[f.action_code(5) + 2], 1);  // self is 1 without declared arguments
}

// The token that causes a complaint is used up in place of the expected one, which explains the
// follow-up errors. In (not 1 2) the 2 is taken for the closing parenthesis, the first ) then
// closes init, and the last ) is left over: "Expecting EOF". In (init ()) the first ) is taken for
// the expression, so init is still open at the end of the input. Operators are emitted even when
// an operand is missing.
TEST(Recovery, MissingAndSurplusOperands) {
  struct Message {
    std::string source;
    std::string code;
    std::string messages;
  };
  const Message cases[] = {
      {"(init (+ 1) 2)", "PUSH; LOAD_SMALL 1; PUSH; ADD; RETURN",
       "[ compiling init code ]\n" + located("Expecting expression", 2, "(init (+ 1) 2)\n\n", 11) +
           located("Expecting )", 2, "(init (+ 1) 2)\n\n", 14)},
      {"(init (not 1 2))", "PUSH; LOAD_SMALL 1; NOT; RETURN",
       "[ compiling init code ]\n" + located("Expecting )", 2, "(init (not 1 2))\n\n", 15) +
           located("Expecting EOF", 2, "(init (not 1 2))\n\n", 16)},
      {"(init ())", "PUSH; CALL 0; RETURN",
       "[ compiling init code ]\n" + located("Expecting expression", 2, "(init ())\n\n", 8) +
           located("Expecting )", 3, "\n", 1)},
      {"(init (if 1 2 3 4))",
       "PUSH; LOAD_SMALL 1; JUMP_IF_FALSE 10; LOAD_SMALL 2; JUMP 11; 10: LOAD_SMALL 3; 11: RETURN",
       "[ compiling init code ]\n" + located("Expecting )", 2, "(init (if 1 2 3 4))\n\n", 18) +
           located("Expecting EOF", 2, "(init (if 1 2 3 4))\n\n", 19)},
      {"(init (cond 1 (2)))", "PUSH; LOAD_SMALL 2; CALL 0; JUMP_IF_FALSE 11; JUMP 11; 11: RETURN",
       "[ compiling init code ]\n" + located("Expecting (", 2, "(init (cond 1 (2)))\n\n", 14) +
           located("Expecting )", 3, "\n", 1)},
  };
  for (const Message& k : cases) {
    Compiled c = compile("(adventure a 1)\n" + k.source + "\n");
    EXPECT_EQ(c.code_text(), k.code) << k.source;
    EXPECT_EQ(c.messages(), k.messages) << k.source;
  }
}

// Each form still open when the input ends reports its own missing parenthesis, from the innermost
// outwards. These errors are not fatal: the status stays 0 and a data file is produced.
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
    // Stepping at by one after a hit keeps find from returning the same message again.
    for (size_t at = 0; (at = c.messages().find(">>> Expecting ) <<<", at)) != std::string::npos;
         ++at)
      ++count;
    EXPECT_EQ(count, static_cast<size_t>(k.expecting_close)) << k.source << "\n" << c.messages();
  }
}

// 999 nested calls must still compile, while a million must end in a reported fatal error before
// the recursion exhausts the stack. The console is compared whole, so no statistics may follow the
// message.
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
  // 257 names, a0 to a256. As numbering runs from the last, a0 is number 256, the first that no
  // longer fits in an operand byte.
  std::string args;
  for (int i = 0; i < 257; ++i)
    args += " a" + std::to_string(i);
  Compiled c = compile("(adventure a 1)\n(define (f" + args + ") a0)\n(init (f" + args + "))\n");
  EXPECT_NE(c.messages().find(">>> Too many arguments <<<"), std::string::npos);
  // Unlike the offsets in a data file, indexes here start at the first emitted byte: 0 is PUSH, 1
  // the LOAD_ARGUMENT opcode and 2 its operand, 256 cut to 0.
  std::vector<uint8_t> code = c.code();
  EXPECT_EQ(code[1], 40);
  EXPECT_EQ(code[2], 256 & 0xFF);
  // The final byte is init's RETURN, so the one before it is CALL's operand, 257 cut to 1.
  EXPECT_EQ(code[code.size() - 2], 257 & 0xFF);        // CALL's count, cut to 8 bits
  EXPECT_EQ(statistic(c.console, "errors"), 2 + 257);  // two counts plus 257 undefined objects

  // The same names as temporaries exceed a byte twice: the count to reserve is 257, stored as 1,
  // and a0 has number 256.
  Compiled t = compile("(adventure a 1)\n(define (f &aux" + args + ") a0)\n");
  EXPECT_EQ(t.code()[0], RESERVE_TEMPORARIES);
  EXPECT_EQ(t.code()[1], 257 & 0xFF);
  EXPECT_EQ(statistic(t.console, "errors"), 2);
}

}  // namespace
}  // namespace morlix::test
