// The answers of the neutral target that have to look at the intermediate representation.
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/target/target_description.h"

namespace tessu::compiler {

IrInstruction& TargetDescription::make_declaration_instruction(ShaderUnit& unit, int input_number) {
  IrInstruction& declaration = unit.new_instruction(Opcode::VERTEX_INPUT_DECL);
  declaration.flags.clear(InstructionFlag::TAKES_NO_SLOT);
  declaration.edit_declaration().index = input_number;
  return declaration;
}

int TargetDescription::block_instruction_count(const Block& block) const {
  return block.instruction_count() + Block::MARKER_COUNT;
}

}  // namespace tessu::compiler
