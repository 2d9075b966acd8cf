// The bytecode: one opcode byte, then zero, one or two operand bytes. Every
// expression leaves one current value; PUSH saves it on the stack for a later
// operator, CALL or SEND, which takes its last operand as the current value.
//
// The opcode table below is read by the code generator and by morlixdump's
// disassembler alike, so the two can never disagree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morlix {

enum Opcode : uint8_t {
  JUMP_IF_TRUE = 1,           // word: target          each operand of `or`
  JUMP_IF_FALSE = 2,          // word: target          cond tests, `and`, if, while
  JUMP = 3,                   // word: target          cond clause ends, if, while (backward)
  LOAD_T = 4,                 //                       `t`; (or)
  LOAD_NIL = 5,               //                       `nil`; empty forms; send's class slot
  PUSH = 6,                   //                       between operands; first byte of a body
  NOT = 7,                    //                       (not x)
  ADD = 8,                    //                       (+ a b)
  SUBTRACT = 9,               //                       (- a b)
  MULTIPLY = 10,              //                       (* a b)
  DIVIDE = 11,                //                       (/ a b)
  REMAINDER = 12,             //                       (% a b)
  BIT_AND = 13,               //                       (& a b)
  BIT_OR = 14,                //                       (| a b)
  BIT_NOT = 15,               //                       (~ a)
  LESS = 16,                  //                       (< a b)
  EQUAL = 17,                 //                       (= a b)
  GREATER = 18,               //                       (> a b)
  LOAD_LITERAL = 19,          // word: value           literals outside -255..255
  LOAD_VARIABLE = 20,         // word: variable        globals numbered 256 and up
  GETP = 21,                  //                       (getp o p)
  SETP = 22,                  //                       (setp o p v)
  STORE_VARIABLE = 23,        // word: variable        setq of globals 256 and up
  PRINT = 24,                 //                       (print x)
  TERPRI = 25,                //                       (terpri)
  PRINT_NUMBER = 26,          //                       (print-number x)
  FINISH = 27,                //                       (finish)
  CHAIN = 28,                 //                       (chain)
  ABORT = 29,                 //                       (abort)
  EXIT = 30,                  //                       (exit)
  RETURN = 31,                //                       end of every body; (return)
  CALL = 32,                  // byte: argument count  (f a ...)
  LOAD_VARIABLE_BYTE = 33,    // byte: variable        globals 32..255
  STORE_VARIABLE_BYTE = 34,   // byte: variable        setq of globals 32..255
  LOAD_LITERAL_BYTE = 35,     // byte: value           literals 64..255
  LOAD_NEGATIVE_BYTE = 36,    // byte: magnitude       literals -255..-64
  YES_OR_NO = 37,             //                       (yes-or-no)
  SAVE = 38,                  //                       (save)
  RESTORE = 39,               //                       (restore)
  LOAD_ARGUMENT = 40,         // byte: index           arguments; send-super's self
  STORE_ARGUMENT = 41,        // byte: index           setq of an argument
  LOAD_TEMPORARY = 42,        // byte: index           temporaries
  STORE_TEMPORARY = 43,       // byte: index           setq of a temporary
  RESERVE_TEMPORARIES = 44,   // byte: count           first instruction of a routine with &aux
  CLASS = 45,                 //                       (class o)
  MATCH = 46,                 //                       (match a b)
  PRINT_NOUN = 47,            //                       (print-noun x)
  RESTART = 48,               //                       (restart)
  RAND = 49,                  //                       (rand n)
  RANDOMIZE = 50,             //                       (randomize)
  SEND = 51,                  // byte: operand count   send, send-super
  VOWEL = 52,                 //                       (vowel x)
  LOAD_VARIABLE_SHORT = 64,   // + n: globals 1..31    (bytes 65..95)
  STORE_VARIABLE_SHORT = 96,  // + n: globals 1..31   (bytes 97..127)
  LOAD_SMALL = 128,           // + n: literals 0..63  (bytes 128..191)
  LOAD_SMALL_NEGATIVE = 192,  // + n: literals -63..-1 (bytes 193..255)
};

enum class OperandKind : uint8_t { kNone, kByte, kWord, kJump };

struct InstructionInfo {
  std::string_view mnemonic;
  OperandKind operand;
};

// The plain opcodes 1..52, indexed by opcode; opcode 0 and 53..63 are never
// produced and have an empty mnemonic.
inline constexpr std::array<InstructionInfo, 64> kInstructions = [] {
  std::array<InstructionInfo, 64> t{};
  using K = OperandKind;
  t[JUMP_IF_TRUE] = {"JUMP_IF_TRUE", K::kJump};
  t[JUMP_IF_FALSE] = {"JUMP_IF_FALSE", K::kJump};
  t[JUMP] = {"JUMP", K::kJump};
  t[LOAD_T] = {"LOAD_T", K::kNone};
  t[LOAD_NIL] = {"LOAD_NIL", K::kNone};
  t[PUSH] = {"PUSH", K::kNone};
  t[NOT] = {"NOT", K::kNone};
  t[ADD] = {"ADD", K::kNone};
  t[SUBTRACT] = {"SUBTRACT", K::kNone};
  t[MULTIPLY] = {"MULTIPLY", K::kNone};
  t[DIVIDE] = {"DIVIDE", K::kNone};
  t[REMAINDER] = {"REMAINDER", K::kNone};
  t[BIT_AND] = {"BIT_AND", K::kNone};
  t[BIT_OR] = {"BIT_OR", K::kNone};
  t[BIT_NOT] = {"BIT_NOT", K::kNone};
  t[LESS] = {"LESS", K::kNone};
  t[EQUAL] = {"EQUAL", K::kNone};
  t[GREATER] = {"GREATER", K::kNone};
  t[LOAD_LITERAL] = {"LOAD_LITERAL", K::kWord};
  t[LOAD_VARIABLE] = {"LOAD_VARIABLE", K::kWord};
  t[GETP] = {"GETP", K::kNone};
  t[SETP] = {"SETP", K::kNone};
  t[STORE_VARIABLE] = {"STORE_VARIABLE", K::kWord};
  t[PRINT] = {"PRINT", K::kNone};
  t[TERPRI] = {"TERPRI", K::kNone};
  t[PRINT_NUMBER] = {"PRINT_NUMBER", K::kNone};
  t[FINISH] = {"FINISH", K::kNone};
  t[CHAIN] = {"CHAIN", K::kNone};
  t[ABORT] = {"ABORT", K::kNone};
  t[EXIT] = {"EXIT", K::kNone};
  t[RETURN] = {"RETURN", K::kNone};
  t[CALL] = {"CALL", K::kByte};
  t[LOAD_VARIABLE_BYTE] = {"LOAD_VARIABLE_BYTE", K::kByte};
  t[STORE_VARIABLE_BYTE] = {"STORE_VARIABLE_BYTE", K::kByte};
  t[LOAD_LITERAL_BYTE] = {"LOAD_LITERAL_BYTE", K::kByte};
  t[LOAD_NEGATIVE_BYTE] = {"LOAD_NEGATIVE_BYTE", K::kByte};
  t[YES_OR_NO] = {"YES_OR_NO", K::kNone};
  t[SAVE] = {"SAVE", K::kNone};
  t[RESTORE] = {"RESTORE", K::kNone};
  t[LOAD_ARGUMENT] = {"LOAD_ARGUMENT", K::kByte};
  t[STORE_ARGUMENT] = {"STORE_ARGUMENT", K::kByte};
  t[LOAD_TEMPORARY] = {"LOAD_TEMPORARY", K::kByte};
  t[STORE_TEMPORARY] = {"STORE_TEMPORARY", K::kByte};
  t[RESERVE_TEMPORARIES] = {"RESERVE_TEMPORARIES", K::kByte};
  t[CLASS] = {"CLASS", K::kNone};
  t[MATCH] = {"MATCH", K::kNone};
  t[PRINT_NOUN] = {"PRINT_NOUN", K::kNone};
  t[RESTART] = {"RESTART", K::kNone};
  t[RAND] = {"RAND", K::kNone};
  t[RANDOMIZE] = {"RANDOMIZE", K::kNone};
  t[SEND] = {"SEND", K::kByte};
  t[VOWEL] = {"VOWEL", K::kNone};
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
    return DecodedOpcode{"LOAD_SMALL_NEGATIVE", OperandKind::kNone, -(op - 192)};
  if (op >= LOAD_SMALL) return DecodedOpcode{"LOAD_SMALL", OperandKind::kNone, op - 128};
  if (op >= STORE_VARIABLE_SHORT)
    return DecodedOpcode{"STORE_VARIABLE_SHORT", OperandKind::kNone, op - 96};
  if (op >= LOAD_VARIABLE_SHORT)
    return DecodedOpcode{"LOAD_VARIABLE_SHORT", OperandKind::kNone, op - 64};
  const InstructionInfo& info = kInstructions[op];
  if (info.mnemonic.empty()) return std::nullopt;
  return DecodedOpcode{info.mnemonic, info.operand, 0};
}

inline constexpr int operand_size(OperandKind k) {
  return k == OperandKind::kNone ? 0 : k == OperandKind::kByte ? 1 : 2;
}

// The built-in table: a parenthesised form headed by one of these names
// compiles to its operands, PUSH between them, then the one instruction.
// Searched in this order, before the special forms and before any symbol.
struct BuiltIn {
  std::string_view name;
  Opcode instruction;
  int operand_count;
};

inline constexpr std::array<BuiltIn, 31> kBuiltIns = {{
    {"not", NOT, 1},
    {"+", ADD, 2},
    {"-", SUBTRACT, 2},
    {"*", MULTIPLY, 2},
    {"/", DIVIDE, 2},
    {"%", REMAINDER, 2},
    {"&", BIT_AND, 2},
    {"|", BIT_OR, 2},
    {"~", BIT_NOT, 1},
    {"<", LESS, 2},
    {"=", EQUAL, 2},
    {">", GREATER, 2},
    {"getp", GETP, 2},
    {"setp", SETP, 3},
    {"class", CLASS, 1},
    {"match", MATCH, 2},
    {"print", PRINT, 1},
    {"print-number", PRINT_NUMBER, 1},
    {"print-noun", PRINT_NOUN, 1},
    {"terpri", TERPRI, 0},
    {"finish", FINISH, 0},
    {"chain", CHAIN, 0},
    {"abort", ABORT, 0},
    {"exit", EXIT, 0},
    {"save", SAVE, 0},
    {"restore", RESTORE, 0},
    {"restart", RESTART, 0},
    {"yes-or-no", YES_OR_NO, 0},
    {"rand", RAND, 1},
    {"randomize", RANDOMIZE, 0},
    {"vowel", VOWEL, 1},
}};

inline const BuiltIn* find_builtin(std::string_view name) {
  for (const BuiltIn& b : kBuiltIns)
    if (b.name == name) return &b;
  return nullptr;
}

}  // namespace morlix
