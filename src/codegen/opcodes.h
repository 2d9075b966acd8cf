// The built-in table of the code generator: a parenthesised form headed by
// one of these names compiles to its operands, PUSH between them, then the
// one instruction. The instructions themselves are in datafile/bytecode.h.
#pragma once

#include <array>
#include <string_view>

#include "datafile/bytecode.h"

namespace morlix {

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
