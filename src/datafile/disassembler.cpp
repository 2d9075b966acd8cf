/*
 * Cuts the code space into instructions and assigns each one to a routine. Routine starts come
 * from the action records and handler slots; a sweep then decodes the bytes and fills the offset
 * index, which has to be complete before jumps can be resolved to instructions. A last walk over
 * the finished list hands out the routine indexes.
 */
#include "datafile/disassembler.h"

#include <algorithm>

namespace morlix {

std::string routine_label(const Action& action) {
  switch (action.kind) {
    case ActionKind::kFunction:
      return format("function %u", action.number);
    case ActionKind::kMethod:
      return format("method %u (object %u, property %u)", action.number, action.method_object,
                    action.method_property);
    default:
      return format("action %u", action.number);
  }
}

Instruction decode_instruction(const std::vector<uint8_t>& code, size_t off) {
  Instruction ins;
  ins.offset = static_cast<uint16_t>(off);
  const uint8_t op = code[off];
  const std::optional<DecodedOpcode> decoded = decode_opcode(op);
  // A byte that is no opcode keeps this length of 1, so the sweep moves on by at least one byte
  // each time.
  size_t length = 1;
  if (decoded) {
    ins.mnemonic = decoded->mnemonic;
    ins.operand = decoded->operand;
    const size_t operand_bytes = static_cast<size_t>(operand_size(decoded->operand));
    // These opcodes hold their value in the opcode byte itself, so this case comes before any
    // operand bytes are looked at and the length stays 1.
    if (op >= LOAD_VARIABLE_SHORT) {
      ins.has_value = true;
      ins.value = decoded->embedded;
    } else if (off + 1 + operand_bytes > code.size()) {
      // The instruction takes just the bytes that are left, and has_value stays false. With 10
      // bytes of code and a two-byte operand at offset 8, 11 > 10 gives length 2.
      ins.truncated = true;
      length = code.size() - off;
    } else if (operand_bytes == 1) {
      ins.has_value = true;
      ins.value = code[off + 1];
      length = 2;
    } else if (operand_bytes == 2) {
      ins.has_value = true;
      const uint16_t word = get_le16(&code[off + 1]);
      // The word FFFF reads as -1 for LOAD_LITERAL and as 65535 for other opcodes.
      ins.value = op == LOAD_LITERAL ? static_cast<int16_t>(word) : word;
      length = 3;
    }
  }
  ins.length = static_cast<uint8_t>(length);
  return ins;
}

int Disassembly::instruction_at(uint32_t offset) const {
  return offset < index_by_offset.size() ? index_by_offset[offset] : -1;
}

Disassembly disassemble(const DataFile& file) {
  Disassembly d;
  const std::vector<uint8_t>& code = file.code;

  // The routines, by start; several records may share one start.
  std::vector<std::pair<uint16_t, std::string>> starts;
  for (const Action& action : file.actions)
    if (action.record != 0 && action.code != 0 && action.code < code.size())
      starts.emplace_back(action.code, routine_label(action));
  const auto handlers = file.handlers();
  for (size_t i = 0; i < handlers.size(); ++i)
    if (handlers[i] != 0 && handlers[i] < code.size())
      starts.emplace_back(handlers[i], std::string(kHandlerNames[i]) + " handler");
  // Stability keeps records in action order, with handlers after them, where starts are equal; the
  // first one supplies the routine's name.
  std::stable_sort(starts.begin(), starts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> routine_at(code.size(), -1);
  for (const auto& [start, label] : starts) {
    if (!d.routines.empty() && d.routines.back().start == start) {
      d.routines.back().label += ", " + label;
      continue;
    }
    routine_at[start] = static_cast<int>(d.routines.size());
    d.routines.push_back({start, label, label});
  }

  // A linear sweep from offset 1: the compiler lays instructions end to end.
  d.index_by_offset.assign(code.size(), -1);
  for (size_t off = 1; off < code.size();) {
    const Instruction ins = decode_instruction(code, off);
    d.index_by_offset[off] = static_cast<int>(d.instructions.size());
    d.instructions.push_back(ins);
    off += ins.length;
  }

  d.jump_target.assign(d.instructions.size(), false);
  for (const Instruction& ins : d.instructions)
    if (ins.is_jump()) {
      // A target past the code or in the middle of an instruction gives -1 and marks nothing.
      const int target = d.instruction_at(static_cast<uint32_t>(ins.value));
      if (target >= 0) d.jump_target[target] = true;
    }

  // A routine runs from its start to the next one. Past its last RETURN
  // (one beyond which none of its jumps lead) an instruction that opens a
  // body, PUSH or RESERVE_TEMPORARIES, which no expression begins with,
  // starts a body that no record names: a replaced handler, say.
  int current = -1;
  bool closed = false;
  uint32_t furthest_target = 0;
  for (Instruction& ins : d.instructions) {
    const uint8_t op = code[ins.offset];
    if (routine_at[ins.offset] >= 0 || (closed && (op == PUSH || op == RESERVE_TEMPORARIES))) {
      // This is -1 for an unnamed body, which lasts until the next named start.
      current = routine_at[ins.offset];
      closed = false;
      furthest_target = 0;
    }
    ins.routine = current;
    if (ins.is_jump())
      furthest_target = std::max(furthest_target, static_cast<uint32_t>(ins.value));
    // With a jump to 20, a RETURN at 15 leaves the routine open, and one at 20 closes it.
    if (op == RETURN && furthest_target <= ins.offset) closed = true;
  }
  return d;
}

}  // namespace morlix
