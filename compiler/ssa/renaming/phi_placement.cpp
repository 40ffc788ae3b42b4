#include "compiler/ssa/renaming/phi_placement.h"

#include "compiler/core/support/sparse_set.h"
#include "compiler/ssa/renaming/needed_registers.h"

namespace tessu::compiler {
namespace {

struct Write {
  Block* block;
  const Write* earlier;
};

// By the register's serial: the blocks that write it and have a frontier, the last one first.
Vector<const Write*> find_writes(ShaderUnit& unit) {
  Vector<const Write*> writes(unit.scratch(), unit.registers.serial_count());
  for (Block& block : unit.blocks()) {
    if (block.dominance_frontier.empty()) continue;
    for (const IrInstruction& instruction : block.instructions()) {
      const Register* const reg = instruction.has_destination ? instruction.dest.value : nullptr;
      if (!reg || !needs_phi(unit, *reg)) continue;
      const Write*& last = writes[reg->serial];
      if (!last || last->block != &block) last = &unit.scratch().make<Write>(Write{&block, last});
    }
  }
  return writes;
}

}  // namespace

bool needs_phi(const ShaderUnit& unit, const Register& reg) {
  using File = RegisterFile;
  return unit.crosses_blocks.test(reg.temporary_number) || (reg.file == File::MEM && unit.reads_memory_register) ||
         is_one_of(reg.file, File::SMB, File::G, File::SR, File::LDS, File::GDS, File::UAV);
}

void create_phi(Block& block, Register& reg, int source_count) {
  IrInstruction& phi = block.unit().new_instruction(Opcode::PHI);
  phi.dest = {reg, reg.file == RegisterFile::MEM ? Lanes::only(X) : ALL_LANES};
  if (source_count > 0) phi.set_source(source_count, {});
  block.prepend(phi);
}

void place_phis(ShaderUnit& unit) {
  const Vector<const Write*> writes = find_writes(unit);
  const NeededRegisters needed(unit);
  SparseSet reached(unit.scratch(), unit.block_id_count());
  PtrVector<Block> work(unit.scratch());

  for (Register* reg : unit.registers.registers()) {
    reached.clear();
    for (const Write* write = writes[reg->serial]; write; write = write->earlier) work.push_back(write->block);
    while (!work.empty()) {
      // Nothing that passes a join where the register is not needed is needed further on, unless it is written on
      // the way, and the frontier of that write leads on from there: the walk goes as far as what is needed.
      for (Block* join : work.take_last()->dominance_frontier) {
        if (!reached.insert(join->id()) || !needed.at_start(*join, *reg)) continue;
        create_phi(*join, *reg, join->predecessors.size());
        work.push_back(join);
      }
    }
  }
}

}  // namespace tessu::compiler
