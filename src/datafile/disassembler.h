// The disassembly of a data file's code space: its instructions in a linear
// sweep, the routine each belongs to and the jumps between them, decoded by
// the one instruction table of bytecode.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/bytecode.h"
#include "datafile/data_file.h"

namespace morlix {

// A routine of the code space: where it starts and what names it.
struct Routine {
  uint16_t start = 0;
  std::string label;  // "action 3", "function 4", "method 5", "init handler"
  // Where several records share the start (only in a file no compilation
  // made), the label names them all, joined by ", ", and this the first.
  std::string name;
};

// One instruction of a linear sweep through the code space from offset 1.
struct Instruction {
  uint16_t offset = 0;
  uint8_t length = 0;         // bytes taken, opcode included
  std::string_view mnemonic;  // empty for a byte that is no opcode
  OperandKind operand = OperandKind::kNone;
  bool has_value = false;  // an operand, or a value folded into the opcode
  int value = 0;           // the operand (signed for LOAD_LITERAL), or the folded value
  bool truncated = false;  // its operand runs past the end of the code space
  int routine = -1;        // index into the routines, -1 for code no record names
  bool is_jump() const { return operand == OperandKind::kJump && !truncated; }
};

struct Disassembly {
  std::vector<Routine> routines;  // by start offset; one entry per distinct start
  std::vector<Instruction> instructions;
  // True if some jump lands on the instruction.
  std::vector<bool> jump_target;  // parallel to instructions
  // The index of the instruction starting at the offset, -1 if none does.
  int instruction_at(uint32_t offset) const;

  std::vector<int> index_by_offset;  // code offset -> instruction index, or -1
};

Disassembly disassemble(const DataFile& file);

// The instruction at `offset` of the code space (1 <= offset < code.size()),
// decoded as the sweep decodes it; its `routine` is left at -1.
Instruction decode_instruction(const std::vector<uint8_t>& code, size_t offset);

// What a routine record is called in a disassembly and a run-time error:
// "action 3", "function 4", "method 5 (object 2, property 7)".
std::string routine_label(const Action& action);

}  // namespace morlix
