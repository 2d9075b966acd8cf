// The machine's fused forms: runs of instructions that follow each other
// often, each run by one handler, one dispatch in place of several. This
// list drives both the fusing of a game's code (fused.cpp) and the handlers
// (fused_handlers.inc, in the machine's dispatch loop), which must agree
// with it: a form without a handler does not compile, a handler without a
// form is an unused label.
//
// A form's dispatch value is past 255, so no byte of the code, and no
// opcode added to MORLIX_OPCODES, can be taken for one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "datafile/bytecode.h"

namespace morlix::runtime::fused {

// In a form, any LOAD_SMALL byte (a literal 0..63 in the opcode itself).
inline constexpr uint16_t kSmall = 0x100;

// X(Name, instructions...): the form's handler is the label fused_Name.
#define MORLIX_FUSED_FORMS(X)                                     \
  X(PushSmall, PUSH, kSmall)                                      \
  X(PushTemporary, PUSH, LOAD_TEMPORARY)                          \
  X(PushLiteral, PUSH, LOAD_LITERAL)                              \
  X(TemporaryPush, LOAD_TEMPORARY, PUSH)                          \
  X(SmallPush, kSmall, PUSH)                                      \
  X(LessJumpIfFalse, LESS, JUMP_IF_FALSE)                         \
  X(GreaterJumpIfFalse, GREATER, JUMP_IF_FALSE)                   \
  X(EqualJumpIfFalse, EQUAL, JUMP_IF_FALSE)                       \
  X(SmallAdd, kSmall, ADD)                                        \
  X(SmallMultiply, kSmall, MULTIPLY)                              \
  X(StoreTemporaryJump, STORE_TEMPORARY, JUMP)                    \
  X(ArgumentPush, LOAD_ARGUMENT, PUSH)                            \
  X(PushArgument, PUSH, LOAD_ARGUMENT)                            \
  X(AddPush, ADD, PUSH)                                           \
  X(TemporaryAdd, LOAD_TEMPORARY, ADD)                            \
  X(RemainderStoreTemporary, REMAINDER, STORE_TEMPORARY)          \
  X(AddStoreTemporary, ADD, STORE_TEMPORARY)                      \
  X(SubtractStoreTemporary, SUBTRACT, STORE_TEMPORARY)            \
  X(ArgumentSubtract, LOAD_ARGUMENT, SUBTRACT)                    \
  X(StoreTemporaryLoadTemporary, STORE_TEMPORARY, LOAD_TEMPORARY) \
  X(MultiplyPush, MULTIPLY, PUSH)                                 \
  X(LiteralLessJumpIfFalse, LOAD_LITERAL, LESS, JUMP_IF_FALSE)

// The dispatch value of a byte that is no instruction.
inline constexpr uint16_t kNoInstruction = 0;
static_assert(!kInstructions[kNoInstruction].mnemonic.size(), "byte 0 is no instruction");

enum Value : uint16_t {
  kFirst = 256,
  kBeforeFirst = kFirst - 1,
#define MORLIX_FUSED_VALUE(name, ...) k##name,
  MORLIX_FUSED_FORMS(MORLIX_FUSED_VALUE)
#undef MORLIX_FUSED_VALUE
      kEnd,  // one past the last: the size of the dispatch table
};

struct Form {
  std::array<uint16_t, 8> instructions{};
  uint32_t length = 0;
};

template <class... I>
constexpr Form make_form(I... instructions) {
  static_assert(sizeof...(I) >= 2 && sizeof...(I) <= 8);
  return Form{{uint16_t(instructions)...}, sizeof...(I)};
}

// The forms by dispatch value, from kFirst on.
inline constexpr std::array<Form, kEnd - kFirst> kForms = {
#define MORLIX_FUSED_FORM(name, ...) make_form(__VA_ARGS__),
    MORLIX_FUSED_FORMS(MORLIX_FUSED_FORM)
#undef MORLIX_FUSED_FORM
};

// How many instructions a form runs, each counted against the budget.
constexpr uint32_t length(Value v) {
  return kForms[v - kFirst].length;
}

// The dispatch values of a game's code (of `code_size` bytes, then its
// padding): each opcode byte as it is, bytes that are no instruction as
// kNoInstruction, and every instruction, read from the start of the code,
// that begins a form as the longest form it begins.
std::vector<uint16_t> fuse(const std::vector<uint8_t>& code, uint32_t code_size);

// Whether the machine runs a byte as an instruction: 64, 96 and 192, the
// short forms with nothing folded in, are none.
bool is_instruction(uint8_t b);

}  // namespace morlix::runtime::fused
