// New code for a unit whose operands still name registers.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// In no block yet. Binding may make registers, whose own code then precedes the instruction wherever it is appended.
inline IrInstruction& new_bound_instruction(ShaderUnit& unit, Opcode opcode, const Destination& dest, Sources sources) {
  IrInstruction& instruction = unit.new_instruction(opcode, dest, sources);
  bind_operands(instruction);
  return instruction;
}

inline IrInstruction& append_bound(Block& block, Opcode opcode, const Destination& dest, Sources sources) {
  return block.append(new_bound_instruction(block.unit(), opcode, dest, sources));
}

// Source i reads another register, with the same swizzle and modifiers.
inline void redirect_source(IrInstruction& instruction, int i, Register& reg) {
  instruction.bind_source(i, reg);
  reg.uses.push_back(&instruction);
}

}  // namespace tessu::compiler
