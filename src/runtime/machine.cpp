/*
 * Runs a game's code: a machine with one accumulator, a value stack, a stack of temporaries and a
 * stack of call frames. start sets up the first frame, and run then executes until the code stops,
 * returns from that frame, fails or uses up its budget. run works on local copies of the program
 * counter, stack pointer and accumulator and writes them back at each exit, so a later run can go
 * on from there. An operator takes its last operand from the accumulator and the earlier ones from
 * the stack; variables and property values live in the state bytes.
 */
#include "runtime/machine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "datafile/bytecode.h"
#include "datafile/reader.h"
#include "runtime/fused.h"

namespace morlix::runtime {

namespace {

// Wraps to 16 bits in two's complement: 32767 + 1 becomes -32768.
inline int16_t to16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}
// True is -1, all bits set, so the bitwise instructions also work on truth values: the complement
// of -1 is 0.
inline int16_t truth(bool b) {
  return b ? -1 : 0;
}
// How many instructions run between two looks at the budget and at an
// interrupt request.
constexpr uint64_t kSlice = 4096;

}  // namespace

Machine::Machine(const Game& game, Output& output)
    : game_(game),
      output_(output),
      state_(game.initial_state),
      block_(static_cast<uint16_t*>(
          std::calloc(kFramesAt + sizeof(Frame) * kMaxCallDepth, sizeof(uint8_t)))) {
  // The padding is copied with the code. A code space past the room (no
  // data file holds one) is cut where the room ends: every dispatch value
  // past the cut is no instruction, which stops a run there.
  size_t n = std::min<size_t>(game.code_size, kCodeRoom - Game::kCodePadding);
  // Must come before the frames and the code are placed, since both go into this block.
  if (!block_) throw std::bad_alloc();
  // Frames are plain aggregates: calloc's zeros are empty frames already.
  frames_ = reinterpret_cast<Frame*>(reinterpret_cast<char*>(block_.get()) + kFramesAt);
  fused::fuse_into(game.code, uint32_t(n), block_.get());
  std::memcpy(block_.get() + kCodeRoom, game.code.data(),
              std::min<size_t>(game.code.size(), kCodeRoom));
}

int16_t Machine::variable(uint16_t n) const {
  if (n < 1 || n > game_.variable_count) return 0;
  return int16_t(get_le16(&state_[game_.variables_at + 2u * (n - 1)]));
}

void Machine::set_variable(uint16_t n, int16_t value) {
  if (n < 1 || n > game_.variable_count) return;
  put_le16(&state_[game_.variables_at + 2u * (n - 1)], uint16_t(value));
}

// Records where the run stopped and in which routine. With no frame active the routine is given as
// 0.
Stop Machine::fail(uint32_t pc, std::string message) {
  error_.offset = uint16_t(pc);
  error_.routine = depth_ > 0 ? frames_[depth_ - 1].routine : 0;
  error_.message = std::move(message);
  return Stop::kError;
}

bool Machine::get_property(int object, int property, int16_t& value) const {
  long at = lookups_.find_property(state_, object, property, false);
  if (at < 0) return false;
  value = int16_t(get_le16(&state_[size_t(at)]));
  return true;
}

// Drops whatever an earlier run left on the stacks, and also an interrupt request made before this
// start. run needs at least one frame, so after it has returned kReturned, which leaves the depth
// at 0, this must be called before the next run.
void Machine::start(uint16_t code) {
  sp_ = tsp_ = 0;
  depth_ = 1;
  frames_[0] = Frame{.routine = code};
  pc_ = code;
  acc_ = 0;
  interrupted_.store(false, std::memory_order_relaxed);
  if (tracer_) tracer_->entered(code, 1);
}

bool Machine::print_string(uint16_t unit) {
  const std::span<const uint8_t> text = game_.text();
  size_t at = size_t(unit) * kTextUnit;
  // The only failure that is about the string itself; a false from the output below means that its
  // text was not taken. PRINT tells the two apart by repeating this test.
  if (at >= text.size()) return false;
  // To its zero byte, or to the area's end where a string has none.
  const auto end = std::find(text.begin() + at, text.end(), uint8_t{0});
  return output_.print(std::string_view(reinterpret_cast<const char*>(&text[at]),
                                        size_t(end - (text.begin() + at))));
}

Stop Machine::run(uint64_t& budget) {
  uint16_t* const ops = block_.get();
  // Spelt as offsets from the one base in every use, so that the compiler
  // keeps a single register for them.
#define CODE (reinterpret_cast<const uint8_t*>(ops) + 2 * kCodeRoom)
  const uint32_t code_size = std::min(game_.code_size, kCodeRoom - Game::kCodePadding);
// The block holds one 16-bit dispatch value for each code offset, then the code bytes, and further
// on the value stack with the temporaries directly behind it. Hence the factor 2 in CODE: it steps
// over kCodeRoom words, counted in bytes.
#define STACK (reinterpret_cast<int16_t*>(ops) + kValuesAt)
#define TEMPS (STACK + kStackSize)
  // Held for the whole run, so state_ must not be resized while run is at work.
  uint8_t* const state = state_.data();
  const uint32_t variables_at = game_.variables_at;
  const uint32_t variable_count = game_.variable_count;
  uint32_t pc = pc_;
  uint32_t sp = sp_;
  int16_t acc = acc_;
  Frame* frame = &frames_[depth_ - 1];
  // The slice is taken out of the budget in advance, which leaves the dispatch a single counter to
  // test. A budget of 10000 gives a slice of 4096 and keeps 5904.
  uint64_t slice = budget < kSlice ? budget : kSlice;
  budget -= slice;

// Gives the unused part of the slice back. If 100 instructions of that first slice have run, 3996
// return to the 5904 and the caller sees 9900.
#define SYNC() (pc_ = pc, sp_ = sp, acc_ = acc, budget += slice, slice = 0)
// The handlers here test before they move pc, so the reported offset is that of the failing
// instruction.
#define FAIL(...)                 \
  do {                            \
    SYNC();                       \
    return fail(pc, __VA_ARGS__); \
  } while (0)
// Counted from the frame's low mark, so a routine can take its own operands off the stack but not
// the values its caller keeps below them.
#define NEED(n) \
  if (sp < frame->low + (n)) FAIL("an operand is missing from the stack")
#define POP() STACK[--sp]
#define VARIABLE_AT(n) (state + variables_at + 2u * ((n)-1))
#define CHECK_VARIABLE(n) \
  if ((n) < 1 || (n) > variable_count) FAIL(format("there is no variable %u", unsigned(n)))
  // Enters a routine called with n operands on the stack: the frame is
  // filled here rather than in a function, which would cost run() its
  // registers.
#define ENTER(code, n)                                                                          \
  do {                                                                                          \
    if (depth_ >= kMaxCallDepth) FAIL(format("calls nested more than %u deep", kMaxCallDepth)); \
    frame = &frames_[depth_++];                                                                 \
    *frame = Frame{.return_pc = pc + 2,                                                         \
                   .low = sp - (n),                                                             \
                   .base = sp,                                                                  \
                   .count = (n),                                                                \
                   .temps = tsp_,                                                               \
                   .routine = uint16_t(code)};                                                  \
    pc = (code);                                                                                \
    if (tracer_) tracer_->entered(uint16_t(pc), depth_);                                        \
  } while (0)
// pc changes only after the test, so the error names the jump and not its target. Offset 0 is
// refused because a code offset of 0 stands for no routine.
#define JUMP_TO(target)                                                            \
  do {                                                                             \
    uint32_t t = (target);                                                         \
    if (t == 0 || t >= code_size) FAIL(format("a jump to %u leaves the code", t)); \
    pc = t;                                                                        \
  } while (0)

  // Threaded dispatch: every handler ends by jumping straight to the next
  // one through this table (GNU C's labels as values), which the branch
  // predictor follows far better than the one shared jump of a switch.
  // Built on the first run(), from MORLIX_OPCODES and the fused forms, so
  // that an instruction or a form without a handler does not compile;
  // bytes that are no instruction go to op_none.
  using Table = std::array<const void*, fused::kEnd>;
  // Filled from the general to the particular: op_none everywhere, then the named instructions,
  // then the ranges whose operand is part of the byte, then the fused forms. A later step replaces
  // what an earlier one set.
  static const Table table = ({
    Table t;
    t.fill(&&op_none);
#define NAMED(name, byte, kind) t[byte] = &&op_##name;
    MORLIX_OPCODES(NAMED)
#undef NAMED
    for (int b = LOAD_VARIABLE_SHORT + 1; b < STORE_VARIABLE_SHORT; ++b)
      t[b] = &&op_load_short;
    for (int b = STORE_VARIABLE_SHORT + 1; b < LOAD_SMALL; ++b)
      t[b] = &&op_store_short;
    for (int b = LOAD_SMALL; b < LOAD_SMALL_NEGATIVE; ++b)
      t[b] = &&op_small;
    for (int b = LOAD_SMALL_NEGATIVE + 1; b < 256; ++b)
      t[b] = &&op_small_negative;
#define FUSED_HANDLER(name, ...) t[fused::k##name] = &&fused_##name;
    MORLIX_FUSED_FORMS(FUSED_HANDLER)
#undef FUSED_HANDLER
    t;
  });

  // Counts an instruction against the slice, then runs the next one. No
  // bounds test here: every jump target is tested, and the zero padding
  // after the code stops a routine that runs off its end at opcode 0, at
  // most two bytes past it.
#define NEXT                                            \
  do {                                                  \
    if (__builtin_expect(slice-- == 0, 0)) goto refill; \
    op = ops[pc];                                       \
    goto* table[op];                                    \
  } while (0)
#define CASE(name) op_##name:

  uint32_t op = 0;
  NEXT;
// Reached when a slice is used up, and at once when run is called with an empty budget. The
// remaining budget decides whether there is another slice: 10000 instructions run as 4096, 4096
// and 1808, and the next one fails.
refill:
  slice = 0;  // NEXT counted it below zero: nothing of the slice is left to give back
  if (interrupted_.exchange(false, std::memory_order_relaxed)) FAIL("interrupted");
  if (budget == 0) FAIL("the turn ran past its budget of instructions");
  slice = budget < kSlice ? budget : kSlice;
  budget -= slice;
  NEXT;
  {
    // A jump takes three bytes, the instruction and a 16-bit target. When it is not taken, pc
    // steps over all three.
    CASE(JUMP_IF_TRUE)
    if (acc)
      JUMP_TO(get_le16(CODE + pc + 1));
    else
      pc += 3;
    NEXT;
    CASE(JUMP_IF_FALSE)
    if (!acc)
      JUMP_TO(get_le16(CODE + pc + 1));
    else
      pc += 3;
    NEXT;
    CASE(JUMP)
    JUMP_TO(get_le16(CODE + pc + 1));
    NEXT;
    CASE(LOAD_T)
    acc = -1;
    ++pc;
    NEXT;
    CASE(LOAD_NIL)
    acc = 0;
    ++pc;
    NEXT;
    // The one place among these handlers where a value is pushed, so the stack's upper bound is
    // tested here.
    CASE(PUSH)
    if (sp >= kStackSize) FAIL(format("the value stack overflowed (%u values)", kStackSize));
    STACK[sp++] = acc;
    ++pc;
    NEXT;
    CASE(NOT)
    acc = truth(acc == 0);
    ++pc;
    NEXT;
    CASE(ADD)
    NEED(1);
    acc = to16(POP() + acc);
    ++pc;
    NEXT;
    // The left operand was pushed first: 10 on the stack and 3 in the accumulator give 7. The
    // division and the comparisons use the same order.
    CASE(SUBTRACT)
    NEED(1);
    acc = to16(POP() - acc);
    ++pc;
    NEXT;
    CASE(MULTIPLY)
    NEED(1);
    // The product of two 16-bit values fits in 32 bits, so it is exact before it is wrapped.
    acc = to16(int32_t(POP()) * acc);
    ++pc;
    NEXT;
    CASE(DIVIDE) {
      NEED(1);
      int32_t a = POP();
      if (acc == 0) {
        acc = 0;
        FAIL("division by zero");
      }
      acc = to16(a / acc);  // -32768 / -1 wraps to -32768
      ++pc;
      NEXT;
    }
    CASE(REMAINDER) {
      NEED(1);
      int32_t a = POP();
      if (acc == 0) {
        acc = 0;
        FAIL("remainder of a division by zero");
      }
      // C++ division truncates toward zero, so the remainder takes the sign of the left operand:
      // -7 and 3 give -1.
      acc = to16(a % acc);
      ++pc;
      NEXT;
    }
    CASE(BIT_AND)
    NEED(1);
    acc = int16_t(POP() & acc);
    ++pc;
    NEXT;
    CASE(BIT_OR)
    NEED(1);
    acc = int16_t(POP() | acc);
    ++pc;
    NEXT;
    CASE(BIT_NOT)
    acc = int16_t(~acc);
    ++pc;
    NEXT;
    CASE(LESS)
    NEED(1);
    acc = truth(POP() < acc);
    ++pc;
    NEXT;
    CASE(EQUAL)
    NEED(1);
    acc = truth(POP() == acc);
    ++pc;
    NEXT;
    CASE(GREATER)
    NEED(1);
    acc = truth(POP() > acc);
    ++pc;
    NEXT;
    CASE(LOAD_LITERAL)
    acc = int16_t(get_le16(CODE + pc + 1));
    pc += 3;
    NEXT;
    CASE(LOAD_VARIABLE) {
      uint32_t n = get_le16(CODE + pc + 1);
      CHECK_VARIABLE(n);
      acc = int16_t(get_le16(VARIABLE_AT(n)));
      pc += 3;
      NEXT;
    }
    CASE(STORE_VARIABLE) {
      uint32_t n = get_le16(CODE + pc + 1);
      CHECK_VARIABLE(n);
      put_le16(VARIABLE_AT(n), uint16_t(acc));
      pc += 3;
      NEXT;
    }
    CASE(LOAD_VARIABLE_BYTE) {
      uint32_t n = CODE[pc + 1];
      CHECK_VARIABLE(n);
      acc = int16_t(get_le16(VARIABLE_AT(n)));
      pc += 2;
      NEXT;
    }
    CASE(STORE_VARIABLE_BYTE) {
      uint32_t n = CODE[pc + 1];
      CHECK_VARIABLE(n);
      put_le16(VARIABLE_AT(n), uint16_t(acc));
      pc += 2;
      NEXT;
    }
    // The object is on the stack and the property number in the accumulator. A property that the
    // object and its classes lack reads as 0, while SETP treats that as an error.
    CASE(GETP) {
      NEED(1);
      int object = POP();
      if (object == 0) {
        acc = 0;
        ++pc;
        NEXT;
      }  // nothing has no properties
      if (!game_.object(object)) {
        acc = 0;
        FAIL(format("getp of %d, which is no object", object));
      }
      long at = lookups_.lookup(state_, PropertyLookup::Kind::kGet, object, acc);
      acc = at < 0 ? 0 : int16_t(get_le16(state + at));
      ++pc;
      NEXT;
    }
    // The new value is in the accumulator and stays there as the result; the property lies above
    // the object on the stack.
    CASE(SETP) {
      NEED(2);
      int property = POP();
      int object = POP();
      if (!game_.object(object)) FAIL(format("setp of %d, which is no object", object));
      long at = lookups_.lookup(state_, PropertyLookup::Kind::kSet, object, property);
      if (at < 0) FAIL(format("setp: object %d has no property %d", object, property));
      put_le16(state + at, uint16_t(acc));
      ++pc;
      NEXT;
    }
    CASE(PRINT)
    if (!print_string(uint16_t(acc))) {
      if (size_t(uint16_t(acc)) * kTextUnit >= game_.text().size())
        FAIL(format("print of %u, which is no string", unsigned(uint16_t(acc))));
      FAIL("the turn printed too much text");
    }
    ++pc;
    NEXT;
    CASE(TERPRI)
    if (!output_.print("\n")) FAIL("the turn printed too much text");
    ++pc;
    NEXT;
    CASE(PRINT_NUMBER)
    if (!output_.print(std::to_string(acc))) FAIL("the turn printed too much text");
    ++pc;
    NEXT;
    CASE(PRINT_NOUN)
    if (acc > 0 && !game_.object(acc)) FAIL(format("print-noun of %d, which is no object", acc));
    if (!output_.print(noun_of(game_, command_, acc))) FAIL("the turn printed too much text");
    ++pc;
    NEXT;
    CASE(VOWEL) {
      {
        // The string's scope ends before the dispatch: clang lets no
        // computed goto leave a scope that has a destructor to run.
        std::string noun = noun_of(game_, command_, acc);
        // Setting bit 0x20 turns a capital letter into its small one, so "Apple" counts as well.
        // An empty noun gives 0, which is no vowel.
        char c = noun.empty() ? 0 : char(noun[0] | 0x20);
        acc = truth(c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u');
      }
      ++pc;
      NEXT;
    }
    // This and the stops that follow step past their instruction before they save the registers. A
    // later run then resumes behind it instead of stopping at the same place again.
    CASE(FINISH)
    ++pc;
    SYNC();
    return Stop::kFinish;
    CASE(CHAIN)
    ++pc;
    SYNC();
    return Stop::kChain;
    CASE(ABORT)
    ++pc;
    SYNC();
    return Stop::kAbort;
    CASE(EXIT)
    ++pc;
    SYNC();
    return Stop::kExit;
    CASE(RESTART)
    ++pc;
    SYNC();
    return Stop::kRestart;
    CASE(YES_OR_NO)
    ++pc;
    SYNC();
    return Stop::kYesOrNo;
    CASE(SAVE)
    ++pc;
    SYNC();
    return Stop::kSave;
    CASE(RESTORE)
    ++pc;
    SYNC();
    return Stop::kRestore;
    // The result stays in the accumulator. Setting sp to the low mark removes the call's operands
    // together with anything the routine left above them: a caller at sp 5 that made a call with 2
    // operands continues at sp 3. The temporaries go the same way.
    CASE(RETURN)
    if (depth_ == 1) {
      ++pc;
      SYNC();
      depth_ = 0;
      return Stop::kReturned;
    }
    sp = frame->low;
    tsp_ = frame->temps;
    pc = frame->return_pc;
    frame = &frames_[--depth_ - 1];
    NEXT;
    // n counts the operands on the stack; one more, the last, is in the accumulator. A call
    // without arguments therefore has n = 0 and finds the routine's number in the accumulator;
    // otherwise the number is the deepest operand.
    CASE(CALL) {
      uint32_t n = CODE[pc + 1];
      NEED(n);
      int f = n == 0 ? acc : STACK[sp - n];
      const GameAction* a = game_.action(f);
      if (!a || a->code == 0 || a->code >= code_size)
        FAIL(format("call of %d, which is no routine", f));
      ENTER(a->code, n);
      NEXT;
    }
    // The operands are the class slot, the object, the message and then the arguments. With n = 2
    // there are no arguments and the message is in the accumulator. A class slot other than 0
    // makes it a send to super: the search starts above that class, while the object stays the
    // receiver.
    CASE(SEND) {
      uint32_t n = CODE[pc + 1];
      if (n < 2) FAIL("a send without an object and a message");
      NEED(n);
      int class_slot = STACK[sp - n];
      int object = STACK[sp - n + 1];
      int message = n == 2 ? acc : STACK[sp - n + 2];
      int start = class_slot != 0 ? class_slot : object;
      if (object != 0 && !game_.object(object))
        FAIL(format("send to %d, which is no object", object));
      if (class_slot != 0 && !game_.object(class_slot))
        FAIL(format("send-super from %d, which is no object", class_slot));
      long method_at = object == 0
                           ? -1
                           : lookups_.lookup(state_,
                                             class_slot != 0 ? PropertyLookup::Kind::kSuper
                                                             : PropertyLookup::Kind::kMethod,
                                             start, message);
      int method = method_at < 0 ? 0 : int16_t(get_le16(state + method_at));
      if (method == 0) {  // an object that does not answer a message gives nil
        // No frame was entered, so the operands that RETURN would have removed are dropped here.
        sp -= n;
        acc = 0;
        pc += 2;
        NEXT;
      }
      const GameAction* a = game_.action(method);
      if (!a || a->code == 0 || a->code >= code_size)
        FAIL(format("method %d of object %d is no routine", method, object));
      ENTER(a->code, n);
      NEXT;
    }
    CASE(LOAD_LITERAL_BYTE)
    acc = CODE[pc + 1];
    pc += 2;
    NEXT;
    CASE(LOAD_NEGATIVE_BYTE)
    acc = int16_t(-int(CODE[pc + 1]));
    pc += 2;
    NEXT;
    CASE(LOAD_ARGUMENT)
    CASE(STORE_ARGUMENT) {
      // Arguments are counted down from the last, which the routine must first push itself from
      // the accumulator. After a call of f with a and b, n is 2: argument 0 is b at base, argument
      // 1 is a, and argument 2 is f's number at the low mark. The test of base against sp refuses
      // access while b's slot is not on the stack.
      uint32_t i = CODE[pc + 1];
      if (i > frame->count || frame->base >= sp)
        FAIL(format("argument %u: the routine has no such argument", i));
      if (op == LOAD_ARGUMENT)
        acc = STACK[frame->base - i];
      else
        STACK[frame->base - i] = acc;
      pc += 2;
      NEXT;
    }
    CASE(LOAD_TEMPORARY)
    CASE(STORE_TEMPORARY) {
      uint32_t i = CODE[pc + 1];
      if (i >= frame->temp_count)
        FAIL(format("temporary %u: the routine has no such temporary", i));
      // Numbered from the top down: with three temporaries reserved at 5 to 7, number 0 is at 7
      // and number 2 at 5.
      int16_t& t = TEMPS[frame->temp_top - i];
      if (op == LOAD_TEMPORARY)
        acc = t;
      else
        t = acc;
      pc += 2;
      NEXT;
    }
    CASE(RESERVE_TEMPORARIES) {
      uint32_t m = CODE[pc + 1];
      if (frame->temp_count != 0) FAIL("temporaries reserved twice in one call");
      if (tsp_ + m > kTemporarySize) FAIL("too many temporaries in nested calls");
      // Cleared by hand, because an earlier call may have left values in these slots.
      for (uint32_t i = 0; i < m; ++i)
        TEMPS[tsp_ + i] = 0;
      frame->temps = tsp_;
      frame->temp_count = m;
      frame->temp_top = tsp_ + m - 1;
      tsp_ += m;
      pc += 2;
      NEXT;
    }
    // Anything that is no defined object gives 0 here instead of an error.
    CASE(CLASS) {
      const GameObject* g = game_.object(acc);
      acc = g ? int16_t(g->class_number) : 0;
      ++pc;
      NEXT;
    }
    CASE(MATCH) {
      NEED(1);
      int a = POP();
      acc = truth(matches(game_, command_, a, acc));
      ++pc;
      NEXT;
    }
    CASE(RAND)
    if (acc < 1) {
      int n = acc;
      acc = 0;
      FAIL(format("rand of %d: the range must be 1 or more", n));
    }
    // Gives 1 up to the range itself: a 6 in the accumulator yields 1 to 6. The test above also
    // keeps the remainder from dividing by 0.
    acc = int16_t(1 + random_.next() % uint32_t(acc));
    ++pc;
    NEXT;
    // With a fixed seed this does nothing, so the sequence of numbers stays repeatable.
    CASE(RANDOMIZE)
    if (!fixed_seed_) random_.reseed();
    ++pc;
    NEXT;
  // The value is the distance from the base byte: LOAD_SMALL_NEGATIVE + 3 loads -3. The table
  // begins this range one past its base, so the handler never stands for zero.
  op_small_negative:
    acc = int16_t(-(op - LOAD_SMALL_NEGATIVE));
    ++pc;
    NEXT;
  op_small:
    acc = int16_t(op - LOAD_SMALL);
    ++pc;
    NEXT;
  op_store_short : {
    uint32_t n = op - STORE_VARIABLE_SHORT;
    CHECK_VARIABLE(n);
    put_le16(VARIABLE_AT(n), uint16_t(acc));
    ++pc;
    NEXT;
  }
  op_load_short : {
    uint32_t n = op - LOAD_VARIABLE_SHORT;
    CHECK_VARIABLE(n);
    acc = int16_t(get_le16(VARIABLE_AT(n)));
    ++pc;
    NEXT;
  }
#include "runtime/fused_handlers.inc"
  // Tells the two ways here apart: running off the end into the zero padding, or meeting an
  // unknown byte inside the code, which the message names.
  op_none:
    if (pc >= code_size) FAIL("the code runs past the end of the code space");
    FAIL(format("byte %u is no instruction", unsigned(CODE[pc])));
  }
#undef NEXT
#undef CASE
#undef SYNC
#undef FAIL
#undef NEED
#undef POP
#undef VARIABLE_AT
#undef CHECK_VARIABLE
#undef JUMP_TO
#undef ENTER
#undef CODE
#undef TEMPS
#undef STACK
}

}  // namespace morlix::runtime
