// An output register as something that ordinary instructions can be made to write.
#pragma once

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Arithmetic whose only effect is to leave its result in a temporary, so that the result can go elsewhere instead.
inline bool computes_in_alu(const IrInstruction& instruction) {
  return is_alu_operation(instruction) && writes_temp_register(instruction) && !instruction.is_root();
}

struct OutputRegister {
  RegisterFile file;
  int number;
  IrInstruction* allocation;  // null where writes need not wait for it

  IrInstruction& redirect(IrInstruction& writer) const {
    make_fixed_register_write(writer, file, number);
    if (allocation) writer.insert_source(*allocation);
    return writer;
  }

  // In no block yet.
  IrInstruction& new_move(WriteMask mask, const IrOperand& source) const {
    return redirect(source.producer->unit().new_instruction(Opcode::MOVE, mask, {source}));
  }
};

}  // namespace tessu::compiler
