// The compact encodings of literals, global variables, counts and indexes.
#pragma once

#include <cstdint>
#include <string_view>

#include "codegen/code_buffer.h"
#include "codegen/opcodes.h"

namespace morlix {

// 0..63 and -63..-1 in the opcode byte, 64..255 and -255..-64 in one operand
// byte, everything else in a word.
void emit_load_literal(CodeBuffer& code, int16_t value);
// Globals 1..31 in the opcode byte, 32..255 in one byte, 256 up in a word.
void emit_load_variable(CodeBuffer& code, uint16_t number);
void emit_store_variable(CodeBuffer& code, uint16_t number);

// Counts and indexes take one byte: above 255 the counted error `too_many`
// is reported just before the low 8 bits are emitted.
void emit_count_byte(CodeBuffer& code, Diagnostics& diagnostics, int value, MessageKind too_many);

inline constexpr MessageKind kTooManyArguments = MessageKind::kTooManyArguments;
inline constexpr MessageKind kTooManyTemporaries = MessageKind::kTooManyTemporaries;

}  // namespace morlix
