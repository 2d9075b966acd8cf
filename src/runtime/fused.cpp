#include "runtime/fused.h"

#include <algorithm>
#include <memory>

namespace morlix::runtime::fused {

namespace {

// Each byte's dispatch value on its own: itself, or kNoInstruction.
constexpr std::array<uint16_t, 256> kPlainValues = [] {
  std::array<uint16_t, 256> values{};
  for (uint32_t b = 0; b < 256; ++b) {
    const bool is =
        b >= LOAD_VARIABLE_SHORT
            ? b != LOAD_VARIABLE_SHORT && b != STORE_VARIABLE_SHORT && b != LOAD_SMALL_NEGATIVE
            : !kInstructions[b].mnemonic.empty();
    values[b] = is ? uint16_t(b) : kNoInstruction;
  }
  return values;
}();

uint32_t instruction_length(uint8_t b) {
  return kInstructionLengths[b];
}

// Each byte as a form names it: itself, or kSmall for any LOAD_SMALL.
constexpr std::array<uint16_t, 256> kFormClasses = [] {
  std::array<uint16_t, 256> classes{};
  for (uint32_t b = 0; b < 256; ++b)
    classes[b] = b >= LOAD_SMALL && b < LOAD_SMALL_NEGATIVE ? kSmall : uint16_t(b);
  return classes;
}();

// The forms as a tree of their instructions, made when the program is
// compiled: a node for each run of instructions that begins a form, the
// form that is the whole run, if one is, and the runs one instruction
// longer as its children. One walk down it from an instruction finds every
// form that begins there, shortest first.
struct FormTree {
  static constexpr size_t kMaxNodes = [] {
    size_t n = 0;
    for (const Form& f : kForms)
      n += f.length;
    return n;
  }();
  struct Node {
    uint16_t instruction = 0;  // the run's last instruction (a byte, or kSmall)
    uint16_t form = 0;         // the form that is this run, 0 for none
    uint16_t child = 0;        // its first child, 0 for none
    uint16_t sibling = 0;      // the next child of its parent, 0 for none
  };
  std::array<Node, kMaxNodes + 1> nodes{};    // node 0 stands for "none"
  std::array<uint16_t, kSmall + 1> roots{};   // by the first instruction's class
  std::array<uint16_t, 256> roots_by_byte{};  // the same by its byte
  size_t size = 1;

  constexpr FormTree() {
    for (uint16_t v = kFirst; v < kEnd; ++v) {
      const Form& f = kForms[v - kFirst];
      uint16_t* link = &roots[f.instructions[0]];
      uint16_t node = 0;
      for (uint32_t i = 0; i < f.length; ++i) {
        if (i > 0) link = &nodes[node].child;
        while (*link != 0 && nodes[*link].instruction != f.instructions[i])
          link = &nodes[*link].sibling;
        if (*link == 0) {
          nodes[size].instruction = f.instructions[i];
          *link = uint16_t(size++);
        }
        node = *link;
      }
      nodes[node].form = v;
    }
    for (uint32_t b = 0; b < 256; ++b)
      roots_by_byte[b] = roots[kFormClasses[b]];
  }

  uint16_t child(uint16_t node, uint16_t instruction) const {
    uint16_t c = nodes[node].child;
    while (c != 0 && nodes[c].instruction != instruction)
      c = nodes[c].sibling;
    return c;
  }
};

constexpr FormTree kFormTree;

}  // namespace

bool is_instruction(uint8_t b) {
  return kPlainValues[b] != kNoInstruction;  // byte 0 is no instruction either
}

// Every instruction that begins a form is given one, so wherever a jump
// lands (the head of a loop, the middle of a form), the run goes on fused
// from there; the operands are not touched. Forms overlap, and a run goes
// from one to the one at its end: each instruction takes the form (or none)
// that leaves the fewest dispatches from there to the end of the code, read
// backwards, the longest form where two tie.
void fuse_into(const std::vector<uint8_t>& code, uint32_t code_size, uint16_t* ops) {
  code_size = std::min<uint32_t>(code_size, uint32_t(code.size()));
  for (uint32_t i = 0; i < code_size; ++i)
    ops[i] = kPlainValues[code[i]];
  // Offsets and counts fit 16 bits: a code space is part of an image.
  const std::unique_ptr<uint16_t[]> starts(new uint16_t[code_size + 1]);
  size_t count = 0;
  for (uint32_t pc = 1; pc < code_size; pc += instruction_length(code[pc]))
    starts[count++] = uint16_t(pc);
  // dispatches[pc]: how many dispatches run the code from pc to its end.
  std::vector<uint16_t> dispatches(size_t(code_size) + 8, 0);
  for (size_t k = count; k-- > 0;) {
    const uint32_t pc = starts[k];
    const uint32_t next = std::min(pc + instruction_length(code[pc]), code_size);
    // A form that ties with the instruction alone still saves its stack
    // traffic: it is taken.
    uint32_t best = 1u + dispatches[next];
    // The walk meets the forms shortest first, so a longer one that ties
    // wins, and any form that ties with the instruction alone, which still
    // saves its stack traffic. Every instruction of a form starts inside
    // the code, and the last one ends there.
    uint32_t at = pc + instruction_length(code[pc]);
    for (uint16_t node = kFormTree.roots_by_byte[code[pc]]; node != 0;) {
      const FormTree::Node& n = kFormTree.nodes[node];
      if (n.form != 0 && at <= code_size && 1u + dispatches[at] <= best) {
        best = 1u + dispatches[at];
        ops[pc] = n.form;
      }
      if (at >= code_size || n.child == 0) break;
      node = kFormTree.child(node, kFormClasses[code[at]]);
      at += instruction_length(code[at]);
    }
    dispatches[pc] = uint16_t(best);
  }
}

std::vector<uint16_t> fuse(const std::vector<uint8_t>& code, uint32_t code_size) {
  std::vector<uint16_t> ops(code.size(), kNoInstruction);
  for (size_t i = code_size; i < code.size(); ++i)
    if (is_instruction(code[i])) ops[i] = code[i];
  fuse_into(code, code_size, ops.data());
  return ops;
}

}  // namespace morlix::runtime::fused
