#include "runtime/machine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

#include "datafile/bytecode.h"
#include "datafile/reader.h"

namespace morlix::runtime {

namespace {

inline int16_t to16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}
inline int16_t truth(bool b) {
  return b ? -1 : 0;
}
// How many instructions run between two looks at the budget and at an
// interrupt request.
constexpr uint64_t kSlice = 4096;

// The machine's own opcodes for pairs of instructions that follow each other
// often, run by one handler: one dispatch in place of two. They take byte
// values that are no instruction of the file format; such a byte in a file
// is dispatched as kNoInstruction.
namespace fused {
constexpr uint8_t kNoInstruction = 0;
constexpr uint8_t kPushSmall = 53;           // PUSH; LOAD_SMALL n
constexpr uint8_t kPushTemporary = 54;       // PUSH; LOAD_TEMPORARY i
constexpr uint8_t kPushLiteral = 55;         // PUSH; LOAD_LITERAL w
constexpr uint8_t kTemporaryPush = 56;       // LOAD_TEMPORARY i; PUSH
constexpr uint8_t kSmallPush = 57;           // LOAD_SMALL n; PUSH
constexpr uint8_t kLessJumpIfFalse = 58;     // LESS; JUMP_IF_FALSE t
constexpr uint8_t kGreaterJumpIfFalse = 59;  // GREATER; JUMP_IF_FALSE t
constexpr uint8_t kEqualJumpIfFalse = 60;    // EQUAL; JUMP_IF_FALSE t
constexpr uint8_t kSmallAdd = 61;            // LOAD_SMALL n; ADD
constexpr uint8_t kSmallMultiply = 62;       // LOAD_SMALL n; MULTIPLY
constexpr uint8_t kStoreTemporaryJump = 63;  // STORE_TEMPORARY i; JUMP t
static_assert(kPushSmall > uint8_t(VOWEL) && kStoreTemporaryJump < uint8_t(LOAD_VARIABLE_SHORT),
              "the fused opcodes take bytes that are no instruction");
// The short forms with nothing folded in are no instruction either.
constexpr uint8_t kArgumentPush = LOAD_VARIABLE_SHORT;   // LOAD_ARGUMENT i; PUSH
constexpr uint8_t kPushArgument = STORE_VARIABLE_SHORT;  // PUSH; LOAD_ARGUMENT i
// With the bytes used up, further pairs take dispatch values past 255.
constexpr uint16_t kAddPush = 256;                      // ADD; PUSH
constexpr uint16_t kTemporaryAdd = 257;                 // LOAD_TEMPORARY i; ADD
constexpr uint16_t kRemainderStoreTemporary = 258;      // REMAINDER; STORE_TEMPORARY i
constexpr uint16_t kAddStoreTemporary = 259;            // ADD; STORE_TEMPORARY i
constexpr uint16_t kSubtractStoreTemporary = 260;       // SUBTRACT; STORE_TEMPORARY i
constexpr uint16_t kArgumentSubtract = 261;             // LOAD_ARGUMENT i; SUBTRACT
constexpr uint16_t kStoreTemporaryLoadTemporary = 262;  // STORE_TEMPORARY i; LOAD_TEMPORARY j
constexpr uint16_t kMultiplyPush = 263;                 // MULTIPLY; PUSH
// A triple, counted as three: the test of a loop against a constant.
constexpr uint16_t kLiteralLessJumpIfFalse = 264;  // LOAD_LITERAL w; LESS; JUMP_IF_FALSE t
constexpr uint32_t kDispatchValues = 265;
}  // namespace fused

// Whether the machine runs a byte as an instruction: 64, 96 and 192, the
// short forms with nothing folded in, are none.
bool is_instruction(uint8_t b) {
  if (b >= LOAD_VARIABLE_SHORT)
    return b != LOAD_VARIABLE_SHORT && b != STORE_VARIABLE_SHORT && b != LOAD_SMALL_NEGATIVE;
  return !kInstructions[b].mnemonic.empty();
}

uint32_t instruction_length(uint8_t b) {
  std::optional<DecodedOpcode> d = decode_opcode(b);
  return 1 + uint32_t(d ? operand_size(d->operand) : 0);
}

// The dispatch values of a game's code: each opcode byte as it is, bytes
// that are no instruction as kNoInstruction, and every instruction, read
// from the start of the code, that begins one of the pairs above as the
// pair's fused opcode. Pairs overlap: the second instruction of a pair
// begins its own pair with the instruction after it, so wherever a jump
// lands (the head of a loop, the middle of a pair), the run goes on pair by
// pair from there; the operands are not touched.
std::vector<uint16_t> fuse(const std::vector<uint8_t>& code, uint32_t code_size) {
  using namespace fused;
  std::vector<uint16_t> ops(code.size(), kNoInstruction);
  for (size_t i = 0; i < code.size(); ++i)
    if (is_instruction(code[i])) ops[i] = code[i];
  auto small = [](uint8_t b) { return b >= LOAD_SMALL && b < LOAD_SMALL_NEGATIVE; };
  for (uint32_t pc = 1; pc < code_size;) {
    uint8_t b = code[pc];
    uint32_t next_pc = pc + instruction_length(b);
    if (next_pc >= code_size) break;
    uint8_t next = code[next_pc];
    uint16_t pair = kNoInstruction;
    if (b == PUSH && small(next))
      pair = kPushSmall;
    else if (b == PUSH && next == LOAD_TEMPORARY)
      pair = kPushTemporary;
    else if (b == PUSH && next == LOAD_LITERAL)
      pair = kPushLiteral;
    else if (b == LOAD_TEMPORARY && next == PUSH)
      pair = kTemporaryPush;
    else if (small(b) && next == PUSH)
      pair = kSmallPush;
    else if (b == LESS && next == JUMP_IF_FALSE)
      pair = kLessJumpIfFalse;
    else if (b == GREATER && next == JUMP_IF_FALSE)
      pair = kGreaterJumpIfFalse;
    else if (b == EQUAL && next == JUMP_IF_FALSE)
      pair = kEqualJumpIfFalse;
    else if (small(b) && next == ADD)
      pair = kSmallAdd;
    else if (small(b) && next == MULTIPLY)
      pair = kSmallMultiply;
    else if (b == STORE_TEMPORARY && next == JUMP)
      pair = kStoreTemporaryJump;
    else if (b == LOAD_ARGUMENT && next == PUSH)
      pair = kArgumentPush;
    else if (b == PUSH && next == LOAD_ARGUMENT)
      pair = kPushArgument;
    else if (b == ADD && next == PUSH)
      pair = kAddPush;
    else if (b == LOAD_TEMPORARY && next == ADD)
      pair = kTemporaryAdd;
    else if (b == REMAINDER && next == STORE_TEMPORARY)
      pair = kRemainderStoreTemporary;
    else if (b == ADD && next == STORE_TEMPORARY)
      pair = kAddStoreTemporary;
    else if (b == SUBTRACT && next == STORE_TEMPORARY)
      pair = kSubtractStoreTemporary;
    else if (b == LOAD_ARGUMENT && next == SUBTRACT)
      pair = kArgumentSubtract;
    else if (b == STORE_TEMPORARY && next == LOAD_TEMPORARY)
      pair = kStoreTemporaryLoadTemporary;
    else if (b == MULTIPLY && next == PUSH)
      pair = kMultiplyPush;
    uint32_t end = next_pc + instruction_length(next);
    if (b == LOAD_LITERAL && next == LESS && end + 3 <= code_size && code[end] == JUMP_IF_FALSE) {
      ops[pc] = kLiteralLessJumpIfFalse;
    } else if (pair != kNoInstruction && end <= code_size) {
      ops[pc] = pair;
    }
    pc = next_pc;
  }
  return ops;
}

}  // namespace

Machine::Machine(const Game& game, Output& output)
    : game_(game),
      output_(output),
      state_(game.initial_state),
      dispatch_(kCodeRoom + kCodeRoom / 2 + 1, fused::kNoInstruction),
      values_(kStackSize + kTemporarySize),
      frames_(kMaxCallDepth) {
  // The padding is copied with the code. A code space past the room (no
  // data file holds one) is cut where the room ends: every dispatch value
  // past the cut is no instruction, which stops a run there.
  size_t n = std::min<size_t>(game.code_size, kCodeRoom - Game::kCodePadding);
  std::vector<uint16_t> ops = fuse(game.code, uint32_t(n));
  std::copy_n(ops.begin(), n, dispatch_.begin());
  std::memcpy(dispatch_.data() + kCodeRoom, game.code.data(),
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

Stop Machine::fail(uint32_t pc, std::string message) {
  error_.offset = uint16_t(pc);
  error_.routine = depth_ > 0 ? frames_[depth_ - 1].routine : 0;
  error_.message = std::move(message);
  return Stop::kError;
}

long Machine::find_property(int object, int property, bool from_class) const {
  if (property < 1) return -1;
  // The chain of classes is at most as long as there are objects; a longer
  // walk has met a cycle, which no compiled file holds.
  size_t steps = game_.objects.size() + 1;
  bool own = true;
  for (int o = object; o != 0 && steps-- > 0; own = false) {
    const GameObject* g = game_.object(o);
    if (!g) return -1;
    for (uint32_t i = 0; i < g->property_count; ++i) {
      uint32_t at = g->state_at + object_record::kPairs + object_record::kPairSize * i;
      uint16_t word = get_le16(&state_[at]);
      if ((word & 0x7FFF) != property) continue;
      if (own || !from_class || (word & CLASS_PROPERTY_BIT)) return long(at + 2);
    }
    o = g->class_number;
  }
  return -1;
}

bool Machine::get_property(int object, int property, int16_t& value) const {
  long at = find_property(object, property, false);
  if (at < 0) return false;
  value = int16_t(get_le16(&state_[size_t(at)]));
  return true;
}

long Machine::find_method(int object, int message, bool above) const {
  if (message < 1) return -1;
  size_t steps = game_.objects.size() + 1;
  int o = object;
  if (above) {
    const GameObject* g = game_.object(o);
    o = g ? g->class_number : 0;
  }
  for (; o != 0 && steps-- > 0;) {
    const GameObject* g = game_.object(o);
    if (!g) return -1;
    for (uint32_t i = 0; i < g->property_count; ++i) {
      uint32_t at = g->state_at + object_record::kPairs + object_record::kPairSize * i;
      uint16_t word = get_le16(&state_[at]);
      if ((word & CLASS_PROPERTY_BIT) && (word & 0x7FFF) == message) return long(at + 2);
    }
    o = g->class_number;
  }
  return -1;
}

long Machine::lookup(Lookup kind, int object, int property) {
  // Which pair a lookup finds depends only on the property words and the
  // class fields, which no code changes and a restored game keeps: a
  // result once found holds for the whole session.
  uint64_t key = (uint64_t(kind) << 32) | (uint32_t(uint16_t(object)) << 16) | uint16_t(property);
  LookupEntry& e = lookups_[(uint32_t(uint16_t(object)) * 40503u ^
                             uint32_t(uint16_t(property)) * 2654435761u ^ uint32_t(kind)) %
                            kLookupEntries];
  if (e.key == key) return e.at;
  long at = kind == Lookup::kGet   ? find_property(object, property, false)
            : kind == Lookup::kSet ? find_property(object, property, true)
                                   : find_method(object, property, kind == Lookup::kSuper);
  e = {key, at};
  return at;
}

void Machine::start(uint16_t code) {
  sp_ = tsp_ = 0;
  depth_ = 1;
  frames_[0] = Frame{.routine = code};
  pc_ = code;
  acc_ = 0;
  interrupted_.store(false, std::memory_order_relaxed);
  if (tracer_) tracer_->entered(code, 1);
}

bool Machine::enter(uint32_t code, uint32_t return_pc, uint32_t count, uint32_t pc) {
  if (depth_ >= kMaxCallDepth) {
    fail(pc, format("calls nested more than %u deep", kMaxCallDepth));
    return false;
  }
  frames_[depth_++] = Frame{.return_pc = return_pc,
                            .low = sp_ - count,
                            .base = sp_,
                            .count = count,
                            .temps = tsp_,
                            .routine = uint16_t(code)};
  pc_ = code;
  if (tracer_) tracer_->entered(uint16_t(code), depth_);
  return true;
}

bool Machine::print_string(uint16_t unit) {
  size_t at = size_t(unit) * kTextUnit;
  if (at + 1 >= game_.text.size()) return false;
  const char* s = reinterpret_cast<const char*>(&game_.text[at]);
  return output_.print(std::string_view(s));
}

const NounPhrase* Machine::phrase_for(int object) const {
  if (!command_ || object == 0) return nullptr;
  if (command_->has_actor && command_->actor.object == object) return &command_->actor;
  for (const NounPhrase& p : command_->direct)
    if (p.object == object) return &p;
  if (command_->has_indirect && command_->indirect.object == object) return &command_->indirect;
  // An object the game chose in place of the parser's choice still answers
  // to the words typed for that choice.
  if (command_->has_actor && fits(object, command_->actor)) return &command_->actor;
  for (const NounPhrase& p : command_->direct)
    if (fits(object, p)) return &p;
  if (command_->has_indirect && fits(object, command_->indirect)) return &command_->indirect;
  return nullptr;
}

bool Machine::fits(int object, const NounPhrase& phrase) const {
  const GameObject* g = game_.object(object);
  if (!g) return false;
  bool noun = false;
  for (uint16_t n : g->nouns)
    noun |= n == phrase.noun;
  if (!noun) return false;
  for (uint16_t a : phrase.adjectives) {
    bool found = false;
    for (uint16_t b : g->adjectives)
      found |= a == b;
    if (!found) return false;
  }
  return true;
}

std::string Machine::noun_of(int16_t value) const {
  if (value < 0) {
    const std::string* w = command_ ? command_->word(-value) : nullptr;
    return w ? *w : std::string();
  }
  const GameObject* g = game_.object(value);
  if (!g) return std::string();
  if (const NounPhrase* p = phrase_for(value); p && !p->stand_in) return p->typed_noun;
  return g->nouns.empty() ? std::string() : game_.spelling(g->nouns.front());
}

uint32_t Machine::next_random() {
  // xorshift64*: small, fast, and its whole state fits in a save snapshot.
  uint64_t x = random_;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  random_ = x;
  return uint32_t((x * 2685821657736338717ull) >> 32);
}

Stop Machine::run(uint64_t& budget) {
  const uint16_t* const ops = dispatch_.data();
  // Spelt as offsets from the one base in every use, so that the compiler
  // keeps a single register for them.
#define CODE (reinterpret_cast<const uint8_t*>(ops) + 2 * kCodeRoom)
  const uint32_t code_size = std::min(game_.code_size, kCodeRoom - Game::kCodePadding);
  int16_t* const stack = values_.data();
#define TEMPS (stack + kStackSize)
  uint8_t* const state = state_.data();
  const uint32_t variables_at = game_.variables_at;
  const uint32_t variable_count = game_.variable_count;
  uint32_t pc = pc_;
  uint32_t sp = sp_;
  int16_t acc = acc_;
  Frame* frame = &frames_[depth_ - 1];
  uint64_t slice = budget < kSlice ? budget : kSlice;
  budget -= slice;

#define SYNC() (pc_ = pc, sp_ = sp, acc_ = acc, budget += slice, slice = 0)
#define FAIL(...)                 \
  do {                            \
    SYNC();                       \
    return fail(pc, __VA_ARGS__); \
  } while (0)
#define NEED(n) \
  if (sp < frame->low + (n)) FAIL("an operand is missing from the stack")
#define POP() stack[--sp]
#define VARIABLE_AT(n) (state + variables_at + 2u * ((n)-1))
#define CHECK_VARIABLE(n) \
  if ((n) < 1 || (n) > variable_count) FAIL(format("there is no variable %u", unsigned(n)))
#define JUMP_TO(target)                                                            \
  do {                                                                             \
    uint32_t t = (target);                                                         \
    if (t == 0 || t >= code_size) FAIL(format("a jump to %u leaves the code", t)); \
    pc = t;                                                                        \
  } while (0)

  // Threaded dispatch: every handler ends by jumping straight to the next
  // one through this table (GNU C's labels as values), which the branch
  // predictor follows far better than the one shared jump of a switch.
  // Filled on every run(), which costs less than a turn's first few
  // instructions and keeps the table in step with MORLIX_OPCODES; bytes
  // that are no instruction go to op_none.
  const void* table[fused::kDispatchValues];
  for (const void*& t : table)
    t = &&op_none;
#define NAMED(name, byte, kind) table[byte] = &&op_##name;
  MORLIX_OPCODES(NAMED)
#undef NAMED
  for (int b = LOAD_VARIABLE_SHORT + 1; b < STORE_VARIABLE_SHORT; ++b)
    table[b] = &&op_load_short;
  for (int b = STORE_VARIABLE_SHORT + 1; b < LOAD_SMALL; ++b)
    table[b] = &&op_store_short;
  for (int b = LOAD_SMALL; b < LOAD_SMALL_NEGATIVE; ++b)
    table[b] = &&op_small;
  for (int b = LOAD_SMALL_NEGATIVE + 1; b < 256; ++b)
    table[b] = &&op_small_negative;
  using namespace fused;
  table[kPushSmall] = &&op_push_small;
  table[kPushTemporary] = &&op_push_temporary;
  table[kPushLiteral] = &&op_push_literal;
  table[kTemporaryPush] = &&op_temporary_push;
  table[kSmallPush] = &&op_small_push;
  table[kLessJumpIfFalse] = &&op_less_jump_if_false;
  table[kGreaterJumpIfFalse] = &&op_greater_jump_if_false;
  table[kEqualJumpIfFalse] = &&op_equal_jump_if_false;
  table[kSmallAdd] = &&op_small_add;
  table[kSmallMultiply] = &&op_small_multiply;
  table[kStoreTemporaryJump] = &&op_store_temporary_jump;
  table[kArgumentPush] = &&op_argument_push;
  table[kPushArgument] = &&op_push_argument;
  table[kAddPush] = &&op_add_push;
  table[kTemporaryAdd] = &&op_temporary_add;
  table[kRemainderStoreTemporary] = &&op_remainder_store_temporary;
  table[kAddStoreTemporary] = &&op_add_store_temporary;
  table[kSubtractStoreTemporary] = &&op_subtract_store_temporary;
  table[kArgumentSubtract] = &&op_argument_subtract;
  table[kStoreTemporaryLoadTemporary] = &&op_store_temporary_load_temporary;
  table[kMultiplyPush] = &&op_multiply_push;
  table[kLiteralLessJumpIfFalse] = &&op_literal_less_jump_if_false;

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
refill:
  slice = 0;  // NEXT counted it below zero: nothing of the slice is left to give back
  if (interrupted_.exchange(false, std::memory_order_relaxed)) FAIL("interrupted");
  if (budget == 0) FAIL("the turn ran past its budget of instructions");
  slice = budget < kSlice ? budget : kSlice;
  budget -= slice;
  NEXT;
  {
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
    CASE(PUSH)
    if (sp >= kStackSize) FAIL(format("the value stack overflowed (%u values)", kStackSize));
    stack[sp++] = acc;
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
    CASE(SUBTRACT)
    NEED(1);
    acc = to16(POP() - acc);
    ++pc;
    NEXT;
    CASE(MULTIPLY)
    NEED(1);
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
      long at = lookup(Lookup::kGet, object, acc);
      acc = at < 0 ? 0 : int16_t(get_le16(state + at));
      ++pc;
      NEXT;
    }
    CASE(SETP) {
      NEED(2);
      int property = POP();
      int object = POP();
      if (!game_.object(object)) FAIL(format("setp of %d, which is no object", object));
      long at = lookup(Lookup::kSet, object, property);
      if (at < 0) FAIL(format("setp: object %d has no property %d", object, property));
      put_le16(state + at, uint16_t(acc));
      ++pc;
      NEXT;
    }
    CASE(PRINT)
    if (!print_string(uint16_t(acc))) {
      if (size_t(uint16_t(acc)) * kTextUnit + 1 >= game_.text.size())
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
    if (!output_.print(noun_of(acc))) FAIL("the turn printed too much text");
    ++pc;
    NEXT;
    CASE(VOWEL) {
      {
        // The string's scope ends before the dispatch: clang lets no
        // computed goto leave a scope that has a destructor to run.
        std::string noun = noun_of(acc);
        char c = noun.empty() ? 0 : char(noun[0] | 0x20);
        acc = truth(c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u');
      }
      ++pc;
      NEXT;
    }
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
    CASE(CALL) {
      uint32_t n = CODE[pc + 1];
      NEED(n);
      int f = n == 0 ? acc : stack[sp - n];
      const GameAction* a = game_.action(f);
      if (!a || a->code == 0 || a->code >= code_size)
        FAIL(format("call of %d, which is no routine", f));
      sp_ = sp;
      if (!enter(a->code, pc + 2, n, pc)) {
        SYNC();
        return Stop::kError;
      }
      pc = pc_;
      frame = &frames_[depth_ - 1];
      NEXT;
    }
    CASE(SEND) {
      uint32_t n = CODE[pc + 1];
      if (n < 2) FAIL("a send without an object and a message");
      NEED(n);
      int class_slot = stack[sp - n];
      int object = stack[sp - n + 1];
      int message = n == 2 ? acc : stack[sp - n + 2];
      int start = class_slot != 0 ? class_slot : object;
      if (object != 0 && !game_.object(object))
        FAIL(format("send to %d, which is no object", object));
      if (class_slot != 0 && !game_.object(class_slot))
        FAIL(format("send-super from %d, which is no object", class_slot));
      long method_at =
          object == 0 ? -1
                      : lookup(class_slot != 0 ? Lookup::kSuper : Lookup::kMethod, start, message);
      int method = method_at < 0 ? 0 : int16_t(get_le16(state + method_at));
      if (method == 0) {  // an object that does not answer a message gives nil
        sp -= n;
        acc = 0;
        pc += 2;
        NEXT;
      }
      const GameAction* a = game_.action(method);
      if (!a || a->code == 0 || a->code >= code_size)
        FAIL(format("method %d of object %d is no routine", method, object));
      sp_ = sp;
      if (!enter(a->code, pc + 2, n, pc)) {
        SYNC();
        return Stop::kError;
      }
      pc = pc_;
      frame = &frames_[depth_ - 1];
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
      uint32_t i = CODE[pc + 1];
      if (i > frame->count || frame->base >= sp)
        FAIL(format("argument %u: the routine has no such argument", i));
      if (op == LOAD_ARGUMENT)
        acc = stack[frame->base - i];
      else
        stack[frame->base - i] = acc;
      pc += 2;
      NEXT;
    }
    CASE(LOAD_TEMPORARY)
    CASE(STORE_TEMPORARY) {
      uint32_t i = CODE[pc + 1];
      if (i >= frame->temp_count)
        FAIL(format("temporary %u: the routine has no such temporary", i));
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
      for (uint32_t i = 0; i < m; ++i)
        TEMPS[tsp_ + i] = 0;
      frame->temps = tsp_;
      frame->temp_count = m;
      frame->temp_top = tsp_ + m - 1;
      tsp_ += m;
      pc += 2;
      NEXT;
    }
    CASE(CLASS) {
      const GameObject* g = game_.object(acc);
      acc = g ? int16_t(g->class_number) : 0;
      ++pc;
      NEXT;
    }
    CASE(MATCH) {
      NEED(1);
      int a = POP();
      int b = acc;
      const NounPhrase* p = nullptr;
      if (command_) {
        if (command_->has_actor && command_->actor.object == b) p = &command_->actor;
        for (const NounPhrase& d : command_->direct)
          if (!p && d.object == b) p = &d;
        if (!p && command_->has_indirect && command_->indirect.object == b) p = &command_->indirect;
      }
      acc = truth(a != 0 && (a == b || (p && fits(a, *p))));
      ++pc;
      NEXT;
    }
    CASE(RAND)
    if (acc < 1) {
      int n = acc;
      acc = 0;
      FAIL(format("rand of %d: the range must be 1 or more", n));
    }
    acc = int16_t(1 + next_random() % uint32_t(acc));
    ++pc;
    NEXT;
    CASE(RANDOMIZE)
    if (!fixed_seed_) {
      std::random_device device;
      uint64_t s = (uint64_t(device()) << 32) ^ device() ^
                   uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
      set_random_state(s);
    }
    ++pc;
    NEXT;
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
  // The fused pairs: the first instruction, then the second, as their own
  // handlers do them (a failure in the second names its offset). A pair
  // counts as two instructions; with one left in the slice, the first
  // runs alone.
#define FUSED()                          \
  if (__builtin_expect(slice == 0, 0)) { \
    op = CODE[pc];                       \
    goto* table[op];                     \
  }                                      \
  --slice
#define DO_PUSH()                                                                           \
  if (sp >= kStackSize) FAIL(format("the value stack overflowed (%u values)", kStackSize)); \
  stack[sp++] = acc
#define DO_LOAD_TEMPORARY()                                               \
  do {                                                                    \
    uint32_t i = CODE[pc + 1];                                            \
    if (i >= frame->temp_count)                                           \
      FAIL(format("temporary %u: the routine has no such temporary", i)); \
    acc = TEMPS[frame->temp_top - i];                                     \
  } while (0)
#define DO_LOAD_ARGUMENT()                                              \
  do {                                                                  \
    uint32_t i = CODE[pc + 1];                                          \
    if (i > frame->count || frame->base >= sp)                          \
      FAIL(format("argument %u: the routine has no such argument", i)); \
    acc = stack[frame->base - i];                                       \
  } while (0)
#define DO_STORE_TEMPORARY()                                              \
  do {                                                                    \
    uint32_t i = CODE[pc + 1];                                            \
    if (i >= frame->temp_count)                                           \
      FAIL(format("temporary %u: the routine has no such temporary", i)); \
    TEMPS[frame->temp_top - i] = acc;                                     \
  } while (0)
#define COMPARE_JUMP_IF_FALSE(test)   \
  FUSED();                            \
  NEED(1);                            \
  acc = truth(POP() test acc);        \
  ++pc;                               \
  if (!acc)                           \
    JUMP_TO(get_le16(CODE + pc + 1)); \
  else                                \
    pc += 3;                          \
  NEXT
  op_push_small:
    FUSED();
    DO_PUSH();
    ++pc;
    acc = int16_t(CODE[pc] - LOAD_SMALL);
    ++pc;
    NEXT;
  op_push_temporary:
    FUSED();
    DO_PUSH();
    ++pc;
    DO_LOAD_TEMPORARY();
    pc += 2;
    NEXT;
  op_push_literal:
    FUSED();
    DO_PUSH();
    ++pc;
    acc = int16_t(get_le16(CODE + pc + 1));
    pc += 3;
    NEXT;
  op_temporary_push:
    FUSED();
    DO_LOAD_TEMPORARY();
    pc += 2;
    DO_PUSH();
    ++pc;
    NEXT;
  op_small_push:
    FUSED();
    acc = int16_t(CODE[pc] - LOAD_SMALL);
    ++pc;
    DO_PUSH();
    ++pc;
    NEXT;
  op_argument_push:
    FUSED();
    DO_LOAD_ARGUMENT();
    pc += 2;
    DO_PUSH();
    ++pc;
    NEXT;
  op_push_argument:
    FUSED();
    DO_PUSH();
    ++pc;
    DO_LOAD_ARGUMENT();
    pc += 2;
    NEXT;
  op_small_add:
    FUSED();
    acc = int16_t(CODE[pc] - LOAD_SMALL);
    ++pc;
    NEED(1);
    acc = to16(POP() + acc);
    ++pc;
    NEXT;
  op_small_multiply:
    FUSED();
    acc = int16_t(CODE[pc] - LOAD_SMALL);
    ++pc;
    NEED(1);
    acc = to16(int32_t(POP()) * acc);
    ++pc;
    NEXT;
  op_store_temporary_jump : {
    FUSED();
    uint32_t i = CODE[pc + 1];
    if (i >= frame->temp_count) FAIL(format("temporary %u: the routine has no such temporary", i));
    TEMPS[frame->temp_top - i] = acc;
    pc += 2;
    JUMP_TO(get_le16(CODE + pc + 1));
    NEXT;
  }
  // ADD has just taken a value off the stack: the push has room.
  op_add_push:
    FUSED();
    NEED(1);
    acc = to16(POP() + acc);
    ++pc;
    stack[sp++] = acc;
    ++pc;
    NEXT;
  op_temporary_add:
    FUSED();
    DO_LOAD_TEMPORARY();
    pc += 2;
    NEED(1);
    acc = to16(POP() + acc);
    ++pc;
    NEXT;
  op_remainder_store_temporary : {
    FUSED();
    NEED(1);
    int32_t a = POP();
    if (acc == 0) {
      acc = 0;
      FAIL("remainder of a division by zero");
    }
    acc = to16(a % acc);
    ++pc;
    DO_STORE_TEMPORARY();
    pc += 2;
    NEXT;
  }
  op_add_store_temporary:
    FUSED();
    NEED(1);
    acc = to16(POP() + acc);
    ++pc;
    DO_STORE_TEMPORARY();
    pc += 2;
    NEXT;
  op_subtract_store_temporary:
    FUSED();
    NEED(1);
    acc = to16(POP() - acc);
    ++pc;
    DO_STORE_TEMPORARY();
    pc += 2;
    NEXT;
  op_argument_subtract:
    FUSED();
    DO_LOAD_ARGUMENT();
    pc += 2;
    NEED(1);
    acc = to16(POP() - acc);
    ++pc;
    NEXT;
  op_store_temporary_load_temporary:
    FUSED();
    DO_STORE_TEMPORARY();
    pc += 2;
    DO_LOAD_TEMPORARY();
    pc += 2;
    NEXT;
  // MULTIPLY has just taken a value off the stack: the push has room.
  op_multiply_push:
    FUSED();
    NEED(1);
    acc = to16(int32_t(POP()) * acc);
    ++pc;
    stack[sp++] = acc;
    ++pc;
    NEXT;
  // Three instructions: with fewer than three left in the slice, the first
  // runs alone.
  op_literal_less_jump_if_false:
    if (__builtin_expect(slice < 2, 0)) {
      op = CODE[pc];
      goto* table[op];
    }
    slice -= 2;
    acc = int16_t(get_le16(CODE + pc + 1));
    pc += 3;
    NEED(1);
    acc = truth(POP() < acc);
    ++pc;
    if (!acc)
      JUMP_TO(get_le16(CODE + pc + 1));
    else
      pc += 3;
    NEXT;
  op_less_jump_if_false:
    COMPARE_JUMP_IF_FALSE(<);
  op_greater_jump_if_false:
    COMPARE_JUMP_IF_FALSE(>);
  op_equal_jump_if_false:
    COMPARE_JUMP_IF_FALSE(==);
#undef FUSED
#undef DO_PUSH
#undef DO_LOAD_TEMPORARY
#undef DO_LOAD_ARGUMENT
#undef DO_STORE_TEMPORARY
#undef COMPARE_JUMP_IF_FALSE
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
#undef CODE
#undef TEMPS
}

}  // namespace morlix::runtime
