/*
 * Goes once through the instructions and remembers for each temporary the block that last wrote
 * it. A read in another block marks the register as crossing blocks. Sources are checked before
 * the destination is recorded, so r = r + 1 at the top of a block counts as reading a carried
 * value.
 */
#include "compiler/core/flow/register_use.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

void compute_block_register_use(ShaderUnit& unit) {
  assign_block_regions(unit);

  const int temporaries = unit.registers.temporary_number_count();
  unit.crosses_blocks.grow(temporaries);
  // Starts out null, which equals no block, so a read before any write counts as crossing.
  PtrVector<const Block> last_written_in(unit.scratch(), temporaries);

  const auto mark_used = [&](Register& reg) {
    reg.used = true;
    unit.crosses_blocks.set(reg.temporary_number);
  };
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    for (const IrOperand& source : instruction.all_sources()) {
      Register* const reg = source.value;
      if (!reg) continue;
      if (reg->temporary_number >= 0 && last_written_in[reg->temporary_number] != instruction.block()) mark_used(*reg);
      if (reg->file == RegisterFile::MEM) {
        unit.reads_memory_register = true;
        reg->used = true;
      }
    }
    // What an indexed write stores counts as carried into the block, even where the block wrote it before.
    Register* const stored = is_indexed_write(instruction) ? instruction.source(1).value : nullptr;
    if (stored && stored->temporary_number >= 0) mark_used(*stored);

    const Register* const written = instruction.has_destination ? instruction.dest.value : nullptr;
    // A FIXED_WRITE is not recorded, so it does not keep a later read in its block from counting
    // as crossing.
    if (written && written->temporary_number >= 0 && !instruction.has(InstructionFlag::FIXED_WRITE)) {
      last_written_in[written->temporary_number] = instruction.block();
    }
  });
}

void assign_block_regions(ShaderUnit& unit) {
  Block* region = nullptr;
  for (Block& block : unit.blocks()) {
    // Blocks listed ahead of the first entry get a null region.
    if (block.is_entry() || block.is_subroutine_entry()) region = &block;
    block.region = region;
  }
}

}  // namespace tessu::compiler
