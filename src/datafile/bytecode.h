// The bytecode: one opcode byte, then zero, one or two operand bytes. Every
// expression leaves one current value; PUSH saves it on the stack for a later
// operator, CALL or SEND, which takes its last operand as the current value.
//
// MORLIX_OPCODES is the one list of the plain instructions: the Opcode enum
// and the instruction table below are both made from it, and the code
// generator, the reader's disassembler, morlixdump and the interpreter all
// read those, so none of them can disagree with another: an entry without a
// handler in the interpreter does not compile, and the interpreter's own
// fused forms take dispatch values past 255, which no opcode byte can be. Each entry is
// X(NAME, opcode byte, operand kind), then what the operand holds and which
// source forms compile to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// clang-format off
#define MORLIX_OPCODES(X)                                                                        \
  X(JUMP_IF_TRUE, 1, kJump)         /* word: target         each operand of `or` */              \
  X(JUMP_IF_FALSE, 2, kJump)        /* word: target         cond tests, `and`, if, while */      \
  X(JUMP, 3, kJump)                 /* word: target         cond clause ends; if; while, back */ \
  X(LOAD_T, 4, kNone)               /*                      `t`; (or) */                         \
  X(LOAD_NIL, 5, kNone)             /*                      `nil`; empty forms; send's class */  \
  X(PUSH, 6, kNone)                 /*                      between operands; opens a body */    \
  X(NOT, 7, kNone)                  /*                      (not x) */                           \
  X(ADD, 8, kNone)                  /*                      (+ a b) */                           \
  X(SUBTRACT, 9, kNone)             /*                      (- a b) */                           \
  X(MULTIPLY, 10, kNone)            /*                      (* a b) */                           \
  X(DIVIDE, 11, kNone)              /*                      (/ a b) */                           \
  X(REMAINDER, 12, kNone)           /*                      (% a b) */                           \
  X(BIT_AND, 13, kNone)             /*                      (& a b) */                           \
  X(BIT_OR, 14, kNone)              /*                      (| a b) */                           \
  X(BIT_NOT, 15, kNone)             /*                      (~ a) */                             \
  X(LESS, 16, kNone)                /*                      (< a b) */                           \
  X(EQUAL, 17, kNone)               /*                      (= a b) */                           \
  X(GREATER, 18, kNone)             /*                      (> a b) */                           \
  X(LOAD_LITERAL, 19, kWord)        /* word: value          literals outside -255..255 */        \
  X(LOAD_VARIABLE, 20, kWord)       /* word: variable       globals numbered 256 and up */       \
  X(GETP, 21, kNone)                /*                      (getp o p) */                        \
  X(SETP, 22, kNone)                /*                      (setp o p v) */                      \
  X(STORE_VARIABLE, 23, kWord)      /* word: variable       setq of globals 256 and up */        \
  X(PRINT, 24, kNone)               /*                      (print x) */                         \
  X(TERPRI, 25, kNone)              /*                      (terpri) */                          \
  X(PRINT_NUMBER, 26, kNone)        /*                      (print-number x) */                  \
  X(FINISH, 27, kNone)              /*                      (finish) */                          \
  X(CHAIN, 28, kNone)               /*                      (chain) */                           \
  X(ABORT, 29, kNone)               /*                      (abort) */                           \
  X(EXIT, 30, kNone)                /*                      (exit) */                            \
  X(RETURN, 31, kNone)              /*                      end of every body; (return) */       \
  X(CALL, 32, kByte)                /* byte: argument count (f a ...) */                         \
  X(LOAD_VARIABLE_BYTE, 33, kByte)  /* byte: variable       globals 32..255 */                   \
  X(STORE_VARIABLE_BYTE, 34, kByte) /* byte: variable       setq of globals 32..255 */           \
  X(LOAD_LITERAL_BYTE, 35, kByte)   /* byte: value          literals 64..255 */                  \
  X(LOAD_NEGATIVE_BYTE, 36, kByte)  /* byte: magnitude      literals -255..-64 */                \
  X(YES_OR_NO, 37, kNone)           /*                      (yes-or-no) */                       \
  X(SAVE, 38, kNone)                /*                      (save) */                            \
  X(RESTORE, 39, kNone)             /*                      (restore) */                         \
  X(LOAD_ARGUMENT, 40, kByte)       /* byte: index          arguments; send-super's self */      \
  X(STORE_ARGUMENT, 41, kByte)      /* byte: index          setq of an argument */               \
  X(LOAD_TEMPORARY, 42, kByte)      /* byte: index          temporaries */                       \
  X(STORE_TEMPORARY, 43, kByte)     /* byte: index          setq of a temporary */               \
  X(RESERVE_TEMPORARIES, 44, kByte) /* byte: count          opens a routine with &aux */         \
  X(CLASS, 45, kNone)               /*                      (class o) */                         \
  X(MATCH, 46, kNone)               /*                      (match a b) */                       \
  X(PRINT_NOUN, 47, kNone)          /*                      (print-noun x) */                    \
  X(RESTART, 48, kNone)             /*                      (restart) */                         \
  X(RAND, 49, kNone)                /*                      (rand n) */                          \
  X(RANDOMIZE, 50, kNone)           /*                      (randomize) */                       \
  X(SEND, 51, kByte)                /* byte: operand count  send, send-super */                  \
  X(VOWEL, 52, kNone)               /*                      (vowel x) */

// clang-format on

namespace morlix {

enum Opcode : uint8_t {
#define MORLIX_OPCODE_ENUM(name, value, operand) name = value,
  MORLIX_OPCODES(MORLIX_OPCODE_ENUM)
#undef MORLIX_OPCODE_ENUM
  // Four instructions carry their operand in the opcode byte itself.
  LOAD_VARIABLE_SHORT = 64,   // + n: globals 1..31    (bytes 65..95)
  STORE_VARIABLE_SHORT = 96,  // + n: globals 1..31    (bytes 97..127)
  LOAD_SMALL = 128,           // + n: literals 0..63   (bytes 128..191)
  LOAD_SMALL_NEGATIVE = 192,  // + n: literals -63..-1 (bytes 193..255)
};

enum class OperandKind : uint8_t { kNone, kByte, kWord, kJump };

struct InstructionInfo {
  std::string_view mnemonic;
  OperandKind operand;
};

// The plain instructions, indexed by opcode; the bytes below 64 that no
// entry names are never produced and have an empty mnemonic.
inline constexpr std::array<InstructionInfo, LOAD_VARIABLE_SHORT> kInstructions = [] {
  std::array<InstructionInfo, LOAD_VARIABLE_SHORT> t{};
#define MORLIX_OPCODE_INFO(name, value, operand) t[value] = {#name, OperandKind::operand};
  MORLIX_OPCODES(MORLIX_OPCODE_INFO)
#undef MORLIX_OPCODE_INFO
  return t;
}();

// One decoded instruction: what the disassembler shows and how many bytes it
// takes. Opcodes 64..255 carry their operand in the opcode byte itself.
struct DecodedOpcode {
  std::string_view mnemonic;
  OperandKind operand;
  int embedded;  // the value folded into opcodes 64..255, else 0
};

inline std::optional<DecodedOpcode> decode_opcode(uint8_t op) {
  if (op >= LOAD_SMALL_NEGATIVE)
    return DecodedOpcode{"LOAD_SMALL_NEGATIVE", OperandKind::kNone, -(op - LOAD_SMALL_NEGATIVE)};
  if (op >= LOAD_SMALL) return DecodedOpcode{"LOAD_SMALL", OperandKind::kNone, op - LOAD_SMALL};
  if (op >= STORE_VARIABLE_SHORT)
    return DecodedOpcode{"STORE_VARIABLE_SHORT", OperandKind::kNone, op - STORE_VARIABLE_SHORT};
  if (op >= LOAD_VARIABLE_SHORT)
    return DecodedOpcode{"LOAD_VARIABLE_SHORT", OperandKind::kNone, op - LOAD_VARIABLE_SHORT};
  const InstructionInfo& info = kInstructions[op];
  if (info.mnemonic.empty()) return std::nullopt;
  return DecodedOpcode{info.mnemonic, info.operand, 0};
}

inline constexpr int operand_size(OperandKind k) {
  return k == OperandKind::kNone ? 0 : k == OperandKind::kByte ? 1 : 2;
}

// The bytes an instruction takes, its opcode byte first: the step of a
// linear sweep through the code (1 for a byte that is no opcode).
inline constexpr std::array<uint8_t, 256> kInstructionLengths = [] {
  std::array<uint8_t, 256> lengths{};
  for (size_t b = 0; b < lengths.size(); ++b)
    lengths[b] =
        uint8_t(1 + (b < LOAD_VARIABLE_SHORT ? operand_size(kInstructions[b].operand) : 0));
  return lengths;
}();

}  // namespace morlix
