#include "compiler/ssa/build_ssa.h"

#include <initializer_list>

#include "compiler/core/flow/block_order.h"
#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/flow/dominators.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/flow/register_use.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/ssa/hoisting.h"
#include "compiler/ssa/renaming/phi_placement.h"
#include "compiler/ssa/renaming/renaming.h"
#include "compiler/ssa/renaming/subroutines.h"

namespace tessu::compiler {
namespace {

// Renaming comes only to the blocks of the dominator tree, and must not leave code behind that it has not seen.
void check_all_code_is_reached(const ShaderUnit& unit) {
  for (const Block& block : unit.blocks()) {
    if (!block.is_entry() && !block.immediate_dominator && !block.is_empty()) unit.abort(ErrorCode::MALFORMED_PROGRAM);
  }
}

void mark_blocks_that_always_run(ShaderUnit& unit) {
  for (Block* block = &unit.exit(); block; block = block->immediate_dominator) {
    block->flags.set(BlockFlag::DOMINATES_EXIT);
  }
  for (Block& block : unit.blocks()) {
    if (SubrEntryBlock* subroutine = block.as<SubrEntryBlock>()) mark_loop_path(*subroutine);
  }
}

void detach_sources_from_registers(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    for (int k : instruction.all_source_indices()) {
      IrOperand source = instruction.source(k);
      source.value = nullptr;
      source.number = -1;
      source.file = RegisterFile::NONE;
      instruction.set_source(k, source);
    }
  });
  unit.flags.set(UnitFlag::DETACHED);
}

// A direct write to a register array serves only the indexed reads, if there are any.
void remove_unread_array_writes(ShaderUnit& unit) {
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    if (is_indexed_read(instruction) && !instruction.is_unused()) unit.reads_indexed_memory = true;
  });
  if (unit.reads_indexed_memory || !unit.option_enabled(Option::VALUE_NUMBERING)) return;
  for_each_instruction(unit, [](IrInstruction& write) {
    if (write.has(InstructionFlag::FIXED_WRITE) && write.dest.file == RegisterFile::SMB && write.is_unused()) {
      write.erase();
    }
  });
}

}  // namespace

void build_ssa(ShaderUnit& unit) {
  remove_unreachable_blocks(unit);
  assign_block_regions(unit);
  remove_uncalled_subroutines(unit);
  define_values_across_calls(unit);
  compute_dominators(unit);
  check_all_code_is_reached(unit);
  // What placing phis and renaming work with is theirs alone, so each gives its scratch back before the next begins.
  for (void (*step)(ShaderUnit&) : {place_phis, rename_and_number_values}) {
    const Arena::Mark before = unit.scratch().mark();
    step(unit);
    unit.scratch().release_to(before);
  }
  remove_uncalled_subroutines(unit);
  bypass_copies_of_memory(unit);
  remove_unread_array_writes(unit);

  split_region_edges(unit);
  assign_block_regions(unit);
  compute_dominators(unit);
  mark_blocks_that_always_run(unit);
  if (unit.compiler().retry.hoisting) {
    compute_block_weights(unit);
    hoist_by_weight(unit);
  }

  detach_sources_from_registers(unit);
  unit.target().after_ssa(unit);
}

}  // namespace tessu::compiler
