// The instructions: arithmetic, properties, calls and sends, the built-ins,
// and the run-time errors that stop impossible operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "play.h"
#include "runtime/fused.h"

namespace morlix::runtime::test {
namespace {

struct Case {
  const char* expression;
  const char* printed;
};

// Each expression is printed with print-number by the init handler.
TEST(Machine, ArithmeticIsSixteenBitTwosComplement) {
  const Case cases[] = {
      {"(+ 32767 1)", "-32768"},
      {"(- -32768 1)", "32767"},
      {"(* 300 300)", "24464"},
      {"(* -1 -32768)", "-32768"},
      {"(/ 7 2)", "3"},
      {"(/ -7 2)", "-3"},
      {"(/ -32768 -1)", "-32768"},
      {"(% 7 3)", "1"},
      {"(% -7 3)", "-1"},
      {"(% -32768 -1)", "0"},
      {"(& 12 10)", "8"},
      {"(| 12 10)", "14"},
      {"(~ 0)", "-1"},
      {"(~ 5)", "-6"},
      {"(< -1 0)", "-1"},
      {"(< 0 -1)", "0"},
      {"(> 40000 0)", "0"},
      {"(= 65535 -1)", "-1"},
      {"(not 0)", "-1"},
      {"(not 7)", "0"},
      {"(and 1 2 3)", "3"},
      {"(or 0 5 6)", "5"},
      {"(if 0 1 2)", "2"},
      {"(cond (0 1) (t 9))", "9"},
      {"(progn 1 2)", "2"},
      {"1000", "1000"},
      {"-200", "-200"},
      {"(class 0)", "0"},
  };
  for (const Case& c : cases) {
    Play play(std::string("(adventure a 1) (init (print-number ") + c.expression + "))");
    EXPECT_EQ(play.opening, c.printed) << c.expression;
  }
}

TEST(Machine, ImpossibleOperationsGiveALocatedErrorThatEndsTheTurn) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"(/ 1 0)", "division by zero"},
      {"(% 1 0)", "remainder of a division by zero"},
      {"(rand 0)", "rand of 0: the range must be 1 or more"},
      {"(getp 999 1)", "getp of 999, which is no object"},
      {"(setp box 99 1)", "setp: object 1 has no property 99"},
      {"(setp 0 1 1)", "setp of 0, which is no object"},
      {"(print 5000)", "print of 5000, which is no string"},
      {"(progn (setq f 77) (f 1))", "call of 77, which is no routine"},
      {"(send 555 weight)", "send to 555, which is no object"},
  };
  for (const auto& c : cases) {
    Play play(std::string("(adventure a 1) (object box (property weight 1)) (variable f)\n"
                          "(init (print \"before \") ") +
              c.code + " (print \"not reached\"))");
    EXPECT_EQ(play.opening,
              std::string("before \n[Run-time error in init handler at code offset ") +
                  std::to_string(play.session->errors().back().offset) + ": " + c.message + "]\n")
        << c.code;
    ASSERT_EQ(play.session->errors().size(), 1u);
  }
}

TEST(Machine, PropertiesAlongTheClassChain) {
  Play play(R"mlx((adventure a 1)
(object thing (property weight 1 colour 2) (class-property kind 10))
(thing box (property weight 5))
(thing lid)
(init
  (print-number (getp box weight)) (print " ")
  (print-number (getp box kind)) (print " ")
  (print-number (getp box 77)) (print " ")
  (setp box kind 11)
  (print-number (getp lid kind)) (print " ")
  (setp lid weight 9)
  (print-number (getp box weight)) (print-number (getp lid weight)) (print " ")
  (print-number (getp 0 weight)))
)mlx");
  // box's own weight; the class property read through the class; an unknown
  // property is nil; setp of a class property stores it in the class, for
  // every object of the class; an ordinary property is each object's own.
  EXPECT_EQ(play.opening, "5 10 0 11 59 0");
}

TEST(Machine, SendRunsTheNearestMethodAndSendSuperTheOneAboveIt) {
  Play play(R"mlx((adventure a 1)
(property weight)
(object thing
  (method (describe) (print "thing ") (print-number (getp self weight)) (print " "))
  (method (weigh by) (* (getp self weight) by)))
(thing box (property weight 3)
  (method (describe) (print "box ") (send-super describe)))
(box crate (property weight 4)
  (method (describe) (print "crate ") (send-super describe)))
(init
  (send crate describe)
  (print-number (send crate weigh 10)) (print " ")
  (print-number (send crate 99)) (print " ")
  (print-number (send 0 describe)))
)mlx");
  EXPECT_EQ(play.opening, "crate box thing 4 40 0 0");
}

TEST(Machine, FunctionsKeepArgumentsAndTemporariesPerCall) {
  Play play(R"mlx((adventure a 1)
(define (fact n) (if (< n 2) 1 (* n (fact (- n 1)))))
(define (swap a b &aux t1 t2) (setq t1 b) (setq t2 a) (setq a t1) (- a t2))
(define (zero) 42)
(variable g)
(init
  (print-number (fact 7)) (print " ")
  (print-number (swap 1 10)) (print " ")
  (print-number (zero)) (print " ")
  (setq g zero) (print-number (g)))
)mlx");
  EXPECT_EQ(play.opening, "5040 9 42 42");
}

// The machine runs some pairs of instructions as one (a push and a load, a
// comparison and its jump); a pair met where the budget is looked at runs
// its first instruction alone. Long loops cross that point at every place
// of their code, and must compute what the instructions one by one do.
TEST(Machine, LongLoopsComputeTheSameWhereverTheBudgetIsLookedAt) {
  Play play(R"mlx((adventure a 1)
(variable g)
(define (plus a b) (+ a b))
(define (mix a b &aux s d) (setq s (+ a b)) (setq d (- a b)) (% (+ (* s 3) d) 1000))
(define (work n m &aux i j sum)
  (setq sum 0) (setq i 0)
  (while (< i n)
    (setq j 0)
    (while (< j m)
      (setq sum (% (+ (+ sum (* i 3)) j) 10007))
      (if (= j 7) (setq g (+ g 1)))
      (if (> j 20) (setq sum (- sum 1)))
      (setq sum (plus sum 0))
      (setq g (mix g j))
      (setq j (+ j 1)))
    (setq i (+ i 1)))
  sum)
(init (print-number (work 30 100)) (print " ") (print-number g))
)mlx");
  int sum = 0, g = 0;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 100; ++j) {
      sum = (sum + i * 3 + j) % 10007;
      if (j == 7) ++g;
      if (j > 20) --sum;
      g = ((g + j) * 3 + (g - j)) % 1000;
    }
  EXPECT_EQ(play.opening, std::to_string(sum) + " " + std::to_string(g));
}

// A failure in a pair's second instruction names that instruction: here
// the remainder of `(setq x (% 1 x))`, which runs with its store as one.
TEST(Machine, AFailureInsideAPairIsLocatedAtItsOwnInstruction) {
  Play play("(adventure a 1) (define (f &aux x) (setq x (% 1 x))) (init (f))");
  ASSERT_EQ(play.session->errors().size(), 1u);
  // RESERVE_TEMPORARIES 1, PUSH, LOAD_SMALL 1, PUSH, LOAD_TEMPORARY 0, then
  // REMAINDER at offset 8.
  EXPECT_EQ(play.session->errors().back().offset, 8u);
  EXPECT_EQ(play.session->errors().back().message, "remainder of a division by zero");
}

// The fused forms take dispatch values that no byte can be: every byte of
// the code, on its own, is dispatched as itself (or as no instruction), so
// an opcode added to the list can never run as a form.
TEST(Machine, NoByteIsTakenForAFusedForm) {
  static_assert(fused::kFirst > 255);
  for (int b = 0; b < 256; ++b) {
    const std::vector<uint8_t> code = {0, uint8_t(b), 0, 0, 0, 0, 0};
    const std::vector<uint16_t> ops = fused::fuse(code, 2);
    EXPECT_EQ(ops[1], fused::is_instruction(uint8_t(b)) ? b : fused::kNoInstruction) << b;
  }
  // And a run of a form's instructions is dispatched as the form.
  const std::vector<uint8_t> loop_head = {0, LOAD_LITERAL, 1, 0, LESS, JUMP_IF_FALSE, 1, 0, 0, 0};
  EXPECT_EQ(fused::fuse(loop_head, 8)[1], fused::kLiteralLessJumpIfFalse);
  EXPECT_EQ(fused::fuse(loop_head, 7)[1], LOAD_LITERAL);  // the jump's operand is cut off
}

TEST(Machine, RunawayCodeIsStopped) {
  SessionOptions o = Play::default_options();
  o.instruction_budget = 10000;
  Play loop("(adventure a 1) (init (while t 1))", o);
  EXPECT_NE(loop.opening.find("the turn ran past its budget of instructions"), std::string::npos)
      << loop.opening;
  Play deep("(adventure a 1) (define (down n) (down (+ n 1))) (init (down 0))");
  EXPECT_NE(deep.opening.find("calls nested more than 1000 deep"), std::string::npos)
      << deep.opening;
  Play wide("(adventure a 1) (define (down n) (+ 1 (down n))) (init (down 0))");
  EXPECT_NE(wide.opening.find("calls nested more than 1000 deep"), std::string::npos);
  // Ten values pushed per call fill the value stack before the call depth.
  Play heavy(
      "(adventure a 1) (define (down n) (+ 1 (+ 1 (+ 1 (+ 1 (+ 1 (+ 1 (+ 1 (+ 1 (+ 1 (+ 1"
      " (down n)))))))))))) (init (down 0))");
  EXPECT_NE(heavy.opening.find("the value stack overflowed (8192 values)"), std::string::npos)
      << heavy.opening;
}

TEST(Machine, AnInterruptStopsARunawayTurnAndTheGameGoesOn) {
  SessionOptions o = Play::default_options();
  o.instruction_budget = uint64_t(1) << 62;
  Play play(R"mlx((adventure a 1)
(action spin (verb spin) (code (while t 1)))
(action hello (verb hello) (code (print "hello")))
)mlx",
            o);
  // Asked again and again: a request that comes before the turn starts
  // is dropped with the turn before it.
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      play.session->interrupt();
    }
  });
  std::string out = play("spin");
  done = true;
  stopper.join();
  EXPECT_NE(out.find(": interrupted]"), std::string::npos) << out;
  EXPECT_EQ(play("hello"), "hello");
}

TEST(Machine, VariablesInEveryEncoding) {
  // Variables 1 to 31 use the short forms, up to 255 the byte forms, and
  // from 256 the word forms.
  std::string source = "(adventure a 1) (variable";
  for (int i = 7; i <= 300; ++i)
    source += " v" + std::to_string(i);
  source +=
      ")\n(init (setq v20 1) (setq v200 2) (setq v300 3)"
      " (print-number (+ v20 (* 10 (+ v200 (* 10 v300))))))";
  Play play(source);
  EXPECT_EQ(play.opening, "321");
  EXPECT_EQ(play.session->variable(300), 3);
}

TEST(Machine, NounsOutsideACommandAreTheDictionarysSpelling) {
  Play play(R"mlx((adventure a 1)
(object thing)
(thing lamp (noun lantern lamp))
(thing apple (noun apple))
(object nameless)
(init (print-noun lamp) (print " ") (print-number (vowel apple)) (print " ")
      (print-number (vowel lamp)) (print " [") (print-noun nameless) (print "] ")
      (print-number (class lamp)) (print-number (class thing)) (print-number (class 999)))
)mlx");
  EXPECT_EQ(play.opening, "lanter -1 0 [] 100");
}

TEST(Machine, RandIsReproducibleWithASeedAndInRange) {
  const char* source =
      "(adventure a 1) (variable i) (init (randomize) (setq i 0)"
      " (while (< i 200) (print-number (rand 6)) (setq i (+ i 1))))";
  Play a(source), b(source);
  EXPECT_EQ(a.opening, b.opening);
  EXPECT_EQ(a.opening.size(), 200u);
  EXPECT_EQ(a.opening.find_first_not_of("123456"), std::string::npos);
  for (char d : std::string("123456"))
    EXPECT_NE(a.opening.find(d), std::string::npos);
}

}  // namespace
}  // namespace morlix::runtime::test
