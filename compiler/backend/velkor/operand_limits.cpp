// What the processor's words cannot express: which instructions can write an output, and what a fetch can read.
#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

bool GpuTarget::keeps_export_instruction(const IrInstruction& instruction) const {
  return !is_declaration_category(instruction) && !is_memory_or_fetch(instruction) && !is_mix_or_group(instruction) &&
         !instruction.is(Opcode::LIGHTING, Opcode::INDEXED_COPY);
}

bool GpuTarget::check_operand_legality(const IrInstruction& instruction, int source, const IrInstruction& producer,
                                       bool absolute, bool negate) const {
  constexpr int INDEX_SOURCE = 2;
  if (source == INDEX_SOURCE && (is_indexed_read(instruction) || is_indexed_write(instruction))) return true;

  const bool modified = absolute || negate;
  if (is_colour_fog_export(instruction)) return !modified && writes_temp_register(producer);
  return !is_memory_or_fetch(instruction) || (!modified && regfile_is_varying(producer.dest.file));
}

}  // namespace tessu::compiler
