// The code space and its jump chains. Forward jumps are emitted before their
// target is known; the operand words of the jumps waiting for one target are
// threaded into a chain through the placeholders themselves (each holds the
// offset of the previous one, 0 ending the chain) and patched together once
// the target is reached.
#pragma once

#include <array>
#include <cstdint>

#include "datafile/bytecode.h"
#include "datafile/format.h"
#include "source/diagnostics.h"

namespace morlix {

// The last offset at which a whole word fits.
inline constexpr int kLastWordOffset = kCodeSpaceSize - 2;

class CodeBuffer {
 public:
  explicit CodeBuffer(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

  // Appends the low 8 bits and returns their offset. When the space is full
  // every byte attempted reports "insufficient code space" and stores nothing.
  uint16_t emit_byte(int value) {
    if (code_size_ >= kCodeSpaceSize) {
      diagnostics_.report_error(MessageKind::kInsufficientCodeSpace);
      overflowed_ = true;
    } else {
      code_[code_size_++] = static_cast<uint8_t>(value);
    }
    return static_cast<uint16_t>(code_size_ - 1);
  }
  // Appends a little-endian word and returns the offset of its first byte.
  uint16_t emit_word(int value) {
    emit_byte(value & 0xFF);
    emit_byte((value >> 8) & 0xFF);
    return static_cast<uint16_t>(code_size_ - 2);
  }
  // Writes target into every placeholder of the chain, newest first.
  void patch_chain(int head, int target);

  // The jump verbs. emit_jump emits a jump whose operand is `link`: the head
  // of the chain the jump joins (0 for a new one), or the target of a
  // backward jump. It returns the operand's offset, the chain's new head.
  int emit_jump(Opcode jump, int link = 0) {
    emit_byte(jump);
    return emit_word(link);
  }
  // Every jump of the chain goes to the next instruction to be emitted.
  void patch_to_here(int chain) { patch_chain(chain, code_size_); }

  int code_size() const { return code_size_; }
  const uint8_t* bytes() const { return code_.data(); }

 private:
  Diagnostics& diagnostics_;
  std::array<uint8_t, kCodeSpaceSize> code_{};
  int code_size_ = 1;  // offset 0 never holds code: 0 ends every chain
  // Once the space has overflowed the chain heads in hand are stale: patching
  // them could overwrite finished code of earlier routines.
  bool overflowed_ = false;
};

}  // namespace morlix
