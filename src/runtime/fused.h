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
// The names of the wider forms say their operands and operator: in
// TemporarySmallAdd, LOAD_TEMPORARY; PUSH; LOAD_SMALL; ADD.
#define MORLIX_FUSED_FORMS(X)                                                                      \
  X(PushSmall, PUSH, kSmall)                                                                       \
  X(PushTemporary, PUSH, LOAD_TEMPORARY)                                                           \
  X(PushLiteral, PUSH, LOAD_LITERAL)                                                               \
  X(TemporaryPush, LOAD_TEMPORARY, PUSH)                                                           \
  X(SmallPush, kSmall, PUSH)                                                                       \
  X(LessJumpIfFalse, LESS, JUMP_IF_FALSE)                                                          \
  X(GreaterJumpIfFalse, GREATER, JUMP_IF_FALSE)                                                    \
  X(EqualJumpIfFalse, EQUAL, JUMP_IF_FALSE)                                                        \
  X(SmallAdd, kSmall, ADD)                                                                         \
  X(SmallMultiply, kSmall, MULTIPLY)                                                               \
  X(StoreTemporaryJump, STORE_TEMPORARY, JUMP)                                                     \
  X(ArgumentPush, LOAD_ARGUMENT, PUSH)                                                             \
  X(PushArgument, PUSH, LOAD_ARGUMENT)                                                             \
  X(AddPush, ADD, PUSH)                                                                            \
  X(TemporaryAdd, LOAD_TEMPORARY, ADD)                                                             \
  X(RemainderStoreTemporary, REMAINDER, STORE_TEMPORARY)                                           \
  X(AddStoreTemporary, ADD, STORE_TEMPORARY)                                                       \
  X(SubtractStoreTemporary, SUBTRACT, STORE_TEMPORARY)                                             \
  X(ArgumentSubtract, LOAD_ARGUMENT, SUBTRACT)                                                     \
  X(StoreTemporaryLoadTemporary, STORE_TEMPORARY, LOAD_TEMPORARY)                                  \
  X(MultiplyPush, MULTIPLY, PUSH)                                                                  \
  X(LiteralLessJumpIfFalse, LOAD_LITERAL, LESS, JUMP_IF_FALSE)                                     \
  /* Two simple operands (a temporary or an argument, then also a literal) */                      \
  /* and the operator: the push between them never reaches the stack. */                           \
  X(TemporarySmallLessJumpIfFalse, LOAD_TEMPORARY, PUSH, kSmall, LESS, JUMP_IF_FALSE)              \
  X(TemporarySmallEqualJumpIfFalse, LOAD_TEMPORARY, PUSH, kSmall, EQUAL, JUMP_IF_FALSE)            \
  X(TemporarySmallGreaterJumpIfFalse, LOAD_TEMPORARY, PUSH, kSmall, GREATER, JUMP_IF_FALSE)        \
  X(TemporaryLiteralLessJumpIfFalse, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, LESS, JUMP_IF_FALSE)      \
  X(TemporaryLiteralEqualJumpIfFalse, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, EQUAL, JUMP_IF_FALSE)    \
  X(TemporaryLiteralGreaterJumpIfFalse, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, GREATER,               \
    JUMP_IF_FALSE)                                                                                 \
  X(ArgumentSmallLessJumpIfFalse, LOAD_ARGUMENT, PUSH, kSmall, LESS, JUMP_IF_FALSE)                \
  X(ArgumentSmallEqualJumpIfFalse, LOAD_ARGUMENT, PUSH, kSmall, EQUAL, JUMP_IF_FALSE)              \
  X(ArgumentSmallGreaterJumpIfFalse, LOAD_ARGUMENT, PUSH, kSmall, GREATER, JUMP_IF_FALSE)          \
  X(ArgumentLiteralLessJumpIfFalse, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, LESS, JUMP_IF_FALSE)        \
  X(ArgumentLiteralEqualJumpIfFalse, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, EQUAL, JUMP_IF_FALSE)      \
  X(ArgumentLiteralGreaterJumpIfFalse, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, GREATER, JUMP_IF_FALSE)  \
  X(TemporarySmallAdd, LOAD_TEMPORARY, PUSH, kSmall, ADD)                                          \
  X(TemporarySmallSubtract, LOAD_TEMPORARY, PUSH, kSmall, SUBTRACT)                                \
  X(TemporarySmallMultiply, LOAD_TEMPORARY, PUSH, kSmall, MULTIPLY)                                \
  X(TemporaryLiteralAdd, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, ADD)                                  \
  X(TemporaryLiteralSubtract, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, SUBTRACT)                        \
  X(TemporaryLiteralMultiply, LOAD_TEMPORARY, PUSH, LOAD_LITERAL, MULTIPLY)                        \
  X(TemporaryTemporaryAdd, LOAD_TEMPORARY, PUSH, LOAD_TEMPORARY, ADD)                              \
  X(TemporaryTemporarySubtract, LOAD_TEMPORARY, PUSH, LOAD_TEMPORARY, SUBTRACT)                    \
  X(TemporaryTemporaryMultiply, LOAD_TEMPORARY, PUSH, LOAD_TEMPORARY, MULTIPLY)                    \
  X(TemporaryArgumentAdd, LOAD_TEMPORARY, PUSH, LOAD_ARGUMENT, ADD)                                \
  X(TemporaryArgumentSubtract, LOAD_TEMPORARY, PUSH, LOAD_ARGUMENT, SUBTRACT)                      \
  X(TemporaryArgumentMultiply, LOAD_TEMPORARY, PUSH, LOAD_ARGUMENT, MULTIPLY)                      \
  X(ArgumentSmallAdd, LOAD_ARGUMENT, PUSH, kSmall, ADD)                                            \
  X(ArgumentSmallSubtract, LOAD_ARGUMENT, PUSH, kSmall, SUBTRACT)                                  \
  X(ArgumentSmallMultiply, LOAD_ARGUMENT, PUSH, kSmall, MULTIPLY)                                  \
  X(ArgumentLiteralAdd, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, ADD)                                    \
  X(ArgumentLiteralSubtract, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, SUBTRACT)                          \
  X(ArgumentLiteralMultiply, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, MULTIPLY)                          \
  X(ArgumentTemporaryAdd, LOAD_ARGUMENT, PUSH, LOAD_TEMPORARY, ADD)                                \
  X(ArgumentTemporarySubtract, LOAD_ARGUMENT, PUSH, LOAD_TEMPORARY, SUBTRACT)                      \
  X(ArgumentTemporaryMultiply, LOAD_ARGUMENT, PUSH, LOAD_TEMPORARY, MULTIPLY)                      \
  X(ArgumentArgumentAdd, LOAD_ARGUMENT, PUSH, LOAD_ARGUMENT, ADD)                                  \
  X(ArgumentArgumentSubtract, LOAD_ARGUMENT, PUSH, LOAD_ARGUMENT, SUBTRACT)                        \
  X(ArgumentArgumentMultiply, LOAD_ARGUMENT, PUSH, LOAD_ARGUMENT, MULTIPLY)                        \
  X(TemporaryTemporaryAddStoreTemporary, LOAD_TEMPORARY, PUSH, LOAD_TEMPORARY, ADD,                \
    STORE_TEMPORARY)                                                                               \
  X(TemporaryTemporarySubtractStoreTemporary, LOAD_TEMPORARY, PUSH, LOAD_TEMPORARY, SUBTRACT,      \
    STORE_TEMPORARY)                                                                               \
  X(TemporaryArgumentAddStoreTemporary, LOAD_TEMPORARY, PUSH, LOAD_ARGUMENT, ADD, STORE_TEMPORARY) \
  X(TemporaryArgumentSubtractStoreTemporary, LOAD_TEMPORARY, PUSH, LOAD_ARGUMENT, SUBTRACT,        \
    STORE_TEMPORARY)                                                                               \
  X(ArgumentTemporaryAddStoreTemporary, LOAD_ARGUMENT, PUSH, LOAD_TEMPORARY, ADD, STORE_TEMPORARY) \
  X(ArgumentTemporarySubtractStoreTemporary, LOAD_ARGUMENT, PUSH, LOAD_TEMPORARY, SUBTRACT,        \
    STORE_TEMPORARY)                                                                               \
  X(ArgumentArgumentAddStoreTemporary, LOAD_ARGUMENT, PUSH, LOAD_ARGUMENT, ADD, STORE_TEMPORARY)   \
  X(ArgumentArgumentSubtractStoreTemporary, LOAD_ARGUMENT, PUSH, LOAD_ARGUMENT, SUBTRACT,          \
    STORE_TEMPORARY)                                                                               \
  X(TemporarySmallAddStoreTemporary, LOAD_TEMPORARY, PUSH, kSmall, ADD, STORE_TEMPORARY)           \
  X(TemporarySmallSubtractStoreTemporary, LOAD_TEMPORARY, PUSH, kSmall, SUBTRACT, STORE_TEMPORARY) \
  X(TemporarySmallAddStoreTemporaryJump, LOAD_TEMPORARY, PUSH, kSmall, ADD, STORE_TEMPORARY, JUMP) \
  X(TemporarySmallSubtractStoreTemporaryJump, LOAD_TEMPORARY, PUSH, kSmall, SUBTRACT,              \
    STORE_TEMPORARY, JUMP)                                                                         \
  X(PushSmallAdd, PUSH, kSmall, ADD)                                                               \
  X(PushSmallSubtract, PUSH, kSmall, SUBTRACT)                                                     \
  X(PushSmallMultiply, PUSH, kSmall, MULTIPLY)                                                     \
  X(PushSmallRemainder, PUSH, kSmall, REMAINDER)                                                   \
  X(PushLiteralAdd, PUSH, LOAD_LITERAL, ADD)                                                       \
  X(PushLiteralSubtract, PUSH, LOAD_LITERAL, SUBTRACT)                                             \
  X(PushLiteralMultiply, PUSH, LOAD_LITERAL, MULTIPLY)                                             \
  X(PushLiteralRemainder, PUSH, LOAD_LITERAL, REMAINDER)                                           \
  X(PushTemporaryAdd, PUSH, LOAD_TEMPORARY, ADD)                                                   \
  X(PushTemporarySubtract, PUSH, LOAD_TEMPORARY, SUBTRACT)                                         \
  X(PushTemporaryMultiply, PUSH, LOAD_TEMPORARY, MULTIPLY)                                         \
  X(PushTemporaryRemainder, PUSH, LOAD_TEMPORARY, REMAINDER)                                       \
  X(PushArgumentAdd, PUSH, LOAD_ARGUMENT, ADD)                                                     \
  X(PushArgumentSubtract, PUSH, LOAD_ARGUMENT, SUBTRACT)                                           \
  X(PushArgumentMultiply, PUSH, LOAD_ARGUMENT, MULTIPLY)                                           \
  X(PushArgumentRemainder, PUSH, LOAD_ARGUMENT, REMAINDER)                                         \
  /* An instruction, then a plain one's handler entered directly. */                               \
  X(AddReturn, ADD, RETURN)                                                                        \
  X(TemporaryReturn, LOAD_TEMPORARY, RETURN)                                                       \
  X(ArgumentJump, LOAD_ARGUMENT, JUMP)                                                             \
  X(ArgumentSmallSubtractCall, LOAD_ARGUMENT, PUSH, kSmall, SUBTRACT, CALL)                        \
  X(ArgumentSmallAddCall, LOAD_ARGUMENT, PUSH, kSmall, ADD, CALL)                                  \
  X(PushArgumentSmallLessJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, kSmall, LESS, JUMP_IF_FALSE)      \
  X(PushArgumentSmallEqualJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, kSmall, EQUAL, JUMP_IF_FALSE)    \
  X(PushArgumentSmallGreaterJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, kSmall, GREATER,               \
    JUMP_IF_FALSE)                                                                                 \
  X(PushArgumentLiteralLessJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, LESS,             \
    JUMP_IF_FALSE)                                                                                 \
  X(PushArgumentLiteralEqualJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, EQUAL,           \
    JUMP_IF_FALSE)                                                                                 \
  X(PushArgumentLiteralGreaterJumpIfFalse, PUSH, LOAD_ARGUMENT, PUSH, LOAD_LITERAL, GREATER,       \
    JUMP_IF_FALSE)                                                                                 \
  X(PushSmallPush, PUSH, kSmall, PUSH)                                                             \
  X(PushTemporaryPush, PUSH, LOAD_TEMPORARY, PUSH)                                                 \
  X(PushArgumentPush, PUSH, LOAD_ARGUMENT, PUSH)                                                   \
  X(PushLiteralPush, PUSH, LOAD_LITERAL, PUSH)                                                     \
  X(TemporaryCall, LOAD_TEMPORARY, CALL)                                                           \
  X(ArgumentCall, LOAD_ARGUMENT, CALL)                                                             \
  X(SmallCall, kSmall, CALL)                                                                       \
  X(SmallSmallGetp, kSmall, PUSH, kSmall, GETP)                                                    \
  X(TemporarySmallGetp, LOAD_TEMPORARY, PUSH, kSmall, GETP)                                        \
  X(ArgumentSmallGetp, LOAD_ARGUMENT, PUSH, kSmall, GETP)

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
// The same for the first `code_size` bytes, written to ops[0, code_size):
// the machine's own block, which the rest of the code's values need not be
// written to (bytes that are no instruction stay kNoInstruction, 0).
void fuse_into(const std::vector<uint8_t>& code, uint32_t code_size, uint16_t* ops);

// Whether the machine runs a byte as an instruction: 64, 96 and 192, the
// short forms with nothing folded in, are none.
bool is_instruction(uint8_t b);

}  // namespace morlix::runtime::fused
