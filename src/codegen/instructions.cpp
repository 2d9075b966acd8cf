/*
 * Picks the shortest encoding for literals and global variable numbers and writes it to the code
 * buffer, opcode byte first, and puts counts and indexes into one operand byte. The opcode a count
 * belongs to is emitted by the caller beforehand.
 */
#include "codegen/instructions.h"

namespace morlix {

void emit_load_literal(CodeBuffer& code, int16_t value) {
  if (value >= 0 && value <= 63) {
    code.emit_byte(LOAD_SMALL + value);
  } else if (value >= -63 && value <= -1) {
    // Subtracting a negative value adds its magnitude: -5 becomes 192 + 5 = 197.
    code.emit_byte(LOAD_SMALL_NEGATIVE - value);
  } else if (value >= 64 && value <= 255) {
    code.emit_byte(LOAD_LITERAL_BYTE);
    code.emit_byte(value);
  } else if (value >= -255 && value <= -64) {
    code.emit_byte(LOAD_NEGATIVE_BYTE);
    code.emit_byte(-value);
  } else {
    code.emit_byte(LOAD_LITERAL);
    code.emit_word(value);
  }
}

namespace {

// Loads and stores share one shape: the number in the opcode byte, in one
// operand byte, or in a word.
void emit_variable(CodeBuffer& code, uint16_t number, Opcode in_opcode, Opcode with_byte,
                   Opcode with_word) {
  // The limit keeps the opcode groups apart: 64 + 32 would already be STORE_VARIABLE_SHORT.
  if (number < 32) {
    code.emit_byte(in_opcode + number);
  } else if (number <= 255) {
    code.emit_byte(with_byte);
    code.emit_byte(number);
  } else {
    code.emit_byte(with_word);
    code.emit_word(number);
  }
}

}  // namespace

void emit_load_variable(CodeBuffer& code, uint16_t number) {
  emit_variable(code, number, LOAD_VARIABLE_SHORT, LOAD_VARIABLE_BYTE, LOAD_VARIABLE);
}

void emit_store_variable(CodeBuffer& code, uint16_t number) {
  emit_variable(code, number, STORE_VARIABLE_SHORT, STORE_VARIABLE_BYTE, STORE_VARIABLE);
}

void emit_count_byte(CodeBuffer& code, Diagnostics& diagnostics, int value, MessageKind too_many) {
  // The byte follows even after the error, so the instruction keeps its length.
  if (value > 255) diagnostics.report_error(too_many);
  code.emit_byte(value);
}

}  // namespace morlix
