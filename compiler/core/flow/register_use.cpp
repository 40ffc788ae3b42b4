#include "compiler/core/flow/register_use.h"

namespace tessu::compiler {

void compute_block_register_use(ShaderUnit& unit) {
  assign_block_regions(unit);

  const int temporaries = unit.registers.temporary_number_count();
  unit.crosses_blocks.grow(temporaries);
  PtrVector<const Block> last_written_in(unit.scratch(), temporaries);

  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    for (const IrOperand& source : instruction.all_sources()) {
      if (!source.value) continue;
      const int temporary = source.value->temporary_number;
      if (temporary >= 0 && last_written_in[temporary] != instruction.block()) unit.crosses_blocks.set(temporary);
      if (source.value->file == RegisterFile::MEM) unit.reads_memory_register = true;
    }

    const Register* const written = instruction.has_destination ? instruction.dest.value : nullptr;
    if (written && written->temporary_number >= 0 && !instruction.has(InstructionFlag::FIXED_WRITE)) {
      last_written_in[written->temporary_number] = instruction.block();
    }
  });
}

void assign_block_regions(ShaderUnit& unit) {
  Block* region = nullptr;
  for (Block& block : unit.blocks()) {
    if (block.is_entry() || block.is_subroutine_entry()) region = &block;
    block.region = region;
  }
}

}  // namespace tessu::compiler
