// Constant operands. Their values live in literal definitions of file K in ENTRY, which the pool shares: a request is
// served by any definition that holds its values in any channels, and the operand's swizzle picks them out.
// Everything here works both before and after SSA construction.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// An operand whose lane c reads key c.
IrOperand literal_operand(ShaderUnit& unit, const LiteralKeys& keys);
// Only the given lanes matter and take up channels; the others select nothing.
IrOperand literal_operand(ShaderUnit& unit, const LiteralKeys& keys, Lanes lanes);

inline IrOperand literal_operand(ShaderUnit& unit, LiteralKey key) {
  return literal_operand(unit, {key, key, key, key});
}
inline IrOperand float_literal(ShaderUnit& unit, float value) {
  return literal_operand(unit, LiteralKey::of_float(value));
}
inline IrOperand int_literal(ShaderUnit& unit, int32_t value) {
  return literal_operand(unit, LiteralKey::of_int(value));
}
inline IrOperand float_literal(ShaderUnit& unit, float x, float y, float z, float w) {
  return literal_operand(
      unit, {LiteralKey::of_float(x), LiteralKey::of_float(y), LiteralKey::of_float(z), LiteralKey::of_float(w)});
}

inline LiteralKeys literal_keys(LiteralKind kind, const ChannelValues& values) {
  return {{{kind, values[X]}, {kind, values[Y]}, {kind, values[Z]}, {kind, values[W]}}};
}

// An operand that reads a constant register of the program, whose definition is made again if it has been erased.
IrOperand constant_register_operand(ShaderUnit& unit, RegisterFile file, int index);

// Literals are numbered -1, -2, ... until they get their hardware registers.
int next_literal_number(ShaderUnit& unit);

// Puts the floats in the hardware register of that number, where every program has them.
void define_preset_literal(ShaderUnit& unit, int number, const std::array<float, LANE_COUNT>& values);

// The constants that the program or the request gives values are candidates: their registers may serve as literals.
// Answers false when the definition is a candidate already, with other values in its first `count` channels.
bool add_literal_candidate(IrInstruction& definition, const ChannelValues& values, int count);
// The first candidate that holds the floats in the very channels that the swizzle selects.
IrInstruction* find_float_literal(ShaderUnit& unit, const ChannelValues& values, Swizzle swizzle);
// The first that holds them in any channels, to which the swizzle is redirected.
IrInstruction* find_float_literal_swizzled(ShaderUnit& unit, const ChannelValues& values, Swizzle& swizzle);

// A definition of file ENC, when the target can encode the floats in the instruction itself; it chooses the swizzle.
IrInstruction* get_enc_literal_definition(ShaderUnit& unit, const ChannelValues& values, Swizzle& swizzle);

}  // namespace tessu::compiler
