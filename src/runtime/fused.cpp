#include "runtime/fused.h"

#include <algorithm>
#include <optional>

namespace morlix::runtime::fused {

namespace {

uint32_t instruction_length(uint8_t b) {
  std::optional<DecodedOpcode> d = decode_opcode(b);
  return 1 + uint32_t(d ? operand_size(d->operand) : 0);
}

bool is_small(uint8_t b) {
  return b >= LOAD_SMALL && b < LOAD_SMALL_NEGATIVE;
}

// The forms that may begin with each byte, longest first.
struct FormsByFirst {
  std::array<std::vector<uint16_t>, 256> values;
  FormsByFirst() {
    for (uint32_t v = kFirst; v < kEnd; ++v) {
      const Form& f = kForms[v - kFirst];
      for (uint32_t b = 0; b < 256; ++b)
        if (f.instructions[0] == b || (f.instructions[0] == kSmall && is_small(uint8_t(b))))
          values[b].push_back(uint16_t(v));
    }
    for (auto& list : values)
      std::stable_sort(list.begin(), list.end(), [](uint16_t a, uint16_t b) {
        return kForms[a - kFirst].length > kForms[b - kFirst].length;
      });
  }
};

// The end of the form's instructions from pc, or 0 when the code there is
// not that form or the form does not end within the code.
uint32_t match(const Form& form, const std::vector<uint8_t>& code, uint32_t code_size,
               uint32_t pc) {
  for (uint32_t i = 0; i < form.length; ++i) {
    if (pc >= code_size) return 0;
    const uint8_t b = code[pc];
    const uint16_t want = form.instructions[i];
    if (want == kSmall ? !is_small(b) : b != want) return 0;
    pc += instruction_length(b);
  }
  return pc <= code_size ? pc : 0;
}

}  // namespace

bool is_instruction(uint8_t b) {
  if (b >= LOAD_VARIABLE_SHORT)
    return b != LOAD_VARIABLE_SHORT && b != STORE_VARIABLE_SHORT && b != LOAD_SMALL_NEGATIVE;
  return !kInstructions[b].mnemonic.empty();
}

// Every instruction that begins a form is given one, so wherever a jump
// lands (the head of a loop, the middle of a form), the run goes on fused
// from there; the operands are not touched. Forms overlap, and a run goes
// from one to the one at its end: each instruction takes the form (or none)
// that leaves the fewest dispatches from there to the end of the code, read
// backwards, the longest form where two tie.
std::vector<uint16_t> fuse(const std::vector<uint8_t>& code, uint32_t code_size) {
  static const FormsByFirst forms;
  std::vector<uint16_t> ops(code.size(), kNoInstruction);
  for (size_t i = 0; i < code.size(); ++i)
    if (is_instruction(code[i])) ops[i] = code[i];
  std::vector<uint32_t> starts;
  for (uint32_t pc = 1; pc < code_size; pc += instruction_length(code[pc]))
    starts.push_back(pc);
  // dispatches[pc]: how many dispatches run the code from pc to its end.
  std::vector<uint32_t> dispatches(size_t(code_size) + 8, 0);
  for (size_t k = starts.size(); k-- > 0;) {
    const uint32_t pc = starts[k];
    const uint32_t next = std::min(pc + instruction_length(code[pc]), code_size);
    // A form that ties with the instruction alone still saves its stack
    // traffic: it is taken.
    uint32_t best = 1 + dispatches[next];
    bool fused = false;
    for (uint16_t v : forms.values[code[pc]]) {
      const uint32_t end = match(kForms[v - kFirst], code, code_size, pc);
      if (end == 0) continue;
      const uint32_t count = 1 + dispatches[end];
      if (count < best || (count == best && !fused)) {
        best = count;
        ops[pc] = v;
        fused = true;
      }
    }
    dispatches[pc] = best;
  }
  return ops;
}

}  // namespace morlix::runtime::fused
