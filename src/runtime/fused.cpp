#include "runtime/fused.h"

#include <algorithm>

namespace morlix::runtime::fused {

namespace {

uint32_t instruction_length(uint8_t b) {
  return kInstructionLengths[b];
}

bool is_small(uint8_t b) {
  return b >= LOAD_SMALL && b < LOAD_SMALL_NEGATIVE;
}

// A byte as a form names it: itself, or kSmall for any LOAD_SMALL.
uint16_t form_class(uint8_t b) {
  return is_small(b) ? kSmall : b;
}

// The forms by their first two instructions, longest first within each
// pair: one search per instruction of the code.
struct FormsByPair {
  struct Entry {
    uint32_t key;  // first << 16 | second
    uint16_t value;
  };
  std::vector<Entry> entries;  // by key, then longest first
  FormsByPair() {
    for (uint32_t v = kFirst; v < kEnd; ++v) {
      const Form& f = kForms[v - kFirst];
      entries.push_back({uint32_t(f.instructions[0]) << 16 | f.instructions[1], uint16_t(v)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.key != b.key) return a.key < b.key;
      return kForms[a.value - kFirst].length > kForms[b.value - kFirst].length;
    });
  }
  // The forms that begin with these two instructions.
  std::pair<const Entry*, const Entry*> find(uint8_t first, uint8_t second) const {
    const uint32_t key = uint32_t(form_class(first)) << 16 | form_class(second);
    auto range = std::equal_range(entries.begin(), entries.end(), Entry{key, 0},
                                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return {entries.data() + (range.first - entries.begin()),
            entries.data() + (range.second - entries.begin())};
  }
};

// The end of the form's instructions, its instruction `from` on at pc, or
// 0 when the code there is not that form or the form does not end within
// the code.
uint32_t match(const Form& form, const std::vector<uint8_t>& code, uint32_t code_size, uint32_t pc,
               uint32_t from = 0) {
  for (uint32_t i = from; i < form.length; ++i) {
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
  static const FormsByPair forms;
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
    const uint8_t second = next < code.size() ? code[next] : 0;  // padding at the end
    const auto [begin, end_of_forms] = forms.find(code[pc], second);
    for (const FormsByPair::Entry* e = begin; e != end_of_forms; ++e) {
      const uint16_t v = e->value;
      // The first two are known to match: the rest from the third on.
      const uint32_t end = next >= code_size ? match(kForms[v - kFirst], code, code_size, pc)
                                             : match(kForms[v - kFirst], code, code_size,
                                                     next + instruction_length(code[next]), 2);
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
