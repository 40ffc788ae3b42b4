/*
 * Gathers seeds from the special outputs, from position values written to memory and from the
 * unit's list of pinned instructions, then has mark_producers carry the flag on to what feeds
 * them.
 */
#include "compiler/opt/liveness/special_outputs.h"

#include "compiler/core/flow/producer_marking.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

bool is_special_output(const IrInstruction& root) {
  const ShaderUnit& unit = root.unit();
  const TargetTraits& traits = unit.target().traits;
  return is_position_group_file(root.dest.file) ||
         (root.is(Opcode::PASS_THROUGH) && traits.memory_exports_are_special) ||
         (is_export_instruction(root) && unit.is_vertex() && traits.vertex_exports_are_special);
}

// The link to the earlier write is found among the sources past the ordinary ones, by its register
// file; null ends the chain.
IrInstruction* earlier_memory_write(const IrInstruction& write) {
  for (int k : from_to(write.source_count() + 1, write.total_sources())) {
    if (write.producer(k) && write.source_file(k) == RegisterFile::MEM) return write.producer(k);
  }
  return nullptr;
}

bool passes_position(const IrInstruction& write) {
  return write.is(Opcode::PASS_THROUGH) && write.declaration().components[X].code == InterfaceCode::POSITION;
}

}  // namespace

void mark_special_output_feeders(ShaderUnit& unit) {
  PtrVector<IrInstruction> seeds(unit.scratch());
  const auto seed = [&](IrInstruction* instruction) {
    // The seed is flagged here as it is listed; null and instructions that are no longer live are
    // passed over.
    if (instruction && instruction->is_live()) seeds.push_back(instruction)->flags.set(InstructionFlag::PINNED);
  };

  for (IrInstruction* root : unit.roots()) {
    if (is_special_output(*root)) seed(root);
    if (root->dest.file != RegisterFile::MEM) continue;
    // A position may be written anywhere in the chain, so the walk goes on from the root through
    // every earlier write. It seeds the value written, not the write.
    for (const IrInstruction* write = root; write; write = earlier_memory_write(*write)) {
      if (passes_position(*write)) seed(write->producer(1));
    }
  }
  for (IrInstruction* pinned : unit.pinned_instructions) seed(pinned);
  mark_producers(seeds, InstructionFlag::PINNED, BlockFlag::FEEDS_PINNED);
}

}  // namespace tessu::compiler
