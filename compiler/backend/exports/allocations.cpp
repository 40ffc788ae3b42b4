/*
 * Creates the allocation instructions and finds the block where they go. The search starts at EXIT
 * and climbs through dominators that step over whole ifs and loops, until a block with a barring
 * flag or the top is reached. It relies on the fetch flags having been spread backwards first.
 * From the chosen block to EXIT, every block in the list is then flagged as export region.
 */
#include "compiler/backend/exports/allocations.h"

#include "compiler/core/flow/block_order.h"

namespace tessu::compiler {
namespace {

IrInstruction& new_allocation(ShaderUnit& unit, Opcode opcode, RegisterFile file, int count) {
  IrInstruction& allocation = unit.new_instruction(opcode, Destination(file, 0), {});
  // Holds the count less one: 4 gives 3, while 1 and 0 both give 0.
  allocation.immediate = max(count - 1, 0);
  return allocation;
}

// Afterwards a block has these flags when it, or any block that may run after it, had them.
void propagate_fetch_flags(ShaderUnit& unit) {
  // Repeats until a sweep sets nothing, since a loop's back edge can carry a flag to blocks that
  // the sweep has already passed. Flags are only ever added, so it ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (Block* block : reverse_block_order(unit)) {
      if (block->is_exit()) continue;
      for (BlockFlag flag : {BlockFlag::HAS_FETCH, BlockFlag::WRITES_G}) {
        if (block->has(flag) || !any_of(block->successors, [&](const Block* next) { return next->has(flag); }))
          continue;
        block->flags.set(flag);
        changed = true;
      }
    }
  }
}

// The nearest dominator that runs as often as the block does: an if or a loop is passed in one step.
Block* dominator_at_same_level(const Block& block) {
  if (block.is_if_footer()) return &header_of(block);
  // The loop header runs once for each iteration, so the step goes to the block in front of it.
  if (block.is_post_loop_footer()) return header_of(block).predecessor();
  return block.predecessors.size() == 1 ? block.predecessor() : nullptr;
}

// The first two flags also speak for later blocks once they have been propagated. WRITES_KN is not
// propagated and speaks for this block alone.
bool bars_allocation(const Block& block) {
  return block.flags.has_any({BlockFlag::HAS_FETCH, BlockFlag::WRITES_G, BlockFlag::WRITES_KN});
}

// Where straight-line code bars the way, the allocation still joins it: the scheduler finds its place in the block.
Block& earliest_allocation_block(ShaderUnit& unit) {
  propagate_fetch_flags(unit);
  Block* block = &unit.exit();
  while (Block* above = dominator_at_same_level(*block)) {
    // With a single edge from the barring block, the allocation joins that block. If an if or a
    // loop lies between the two, it stays below, in the footer where the climb stands.
    if (bars_allocation(*above))
      return block->predecessors.size() == 1 && block->predecessor() == above ? *above : *block;
    block = above;
  }
  return *block;
}

IrInstruction& open_export_region(Block& first, IrInstruction& allocation) {
  // Follows the list and stops after EXIT, so blocks listed behind it stay out of the region.
  for (Block* block = &first; block; block = block->is_exit() ? nullptr : block->next()) {
    block->flags.set(BlockFlag::EXPORT_REGION);
  }
  return place_at_start(first, allocation);
}

}  // namespace

IrInstruction& new_position_allocation(ShaderUnit& unit, int count) {
  return *(unit.exports.position_allocation =
               &new_allocation(unit, Opcode::ALLOCATE_POSITION, RegisterFile::P_RSC, count));
}

IrInstruction& new_export_allocation(ShaderUnit& unit, int count) {
  const Opcode opcode = unit.is_pixel() ? Opcode::ALLOCATE_COLOUR : Opcode::ALLOCATE_PARAMETERS;
  return *(unit.exports.allocation = &new_allocation(unit, opcode, RegisterFile::IC_RSC, count));
}

// Climbs from EXIT as the search for a place does. A block inside an arm or a loop is stepped
// over, so the climb misses it and ends in null.
bool runs_exactly_once(const Block& block) {
  const Block* above = &block.unit().exit();
  while (above && above != &block) above = dominator_at_same_level(*above);
  return above != nullptr;
}

IrInstruction& place_at_start(Block& block, IrInstruction& instruction) {
  const EntryBlock* entry = block.as<EntryBlock>();
  return entry ? insert_after(*entry->declaration_point, instruction) : block.insert_after_phis(instruction);
}

IrInstruction& place_export_allocation(ShaderUnit& unit, int count) {
  // A count equal to the limit may still be hoisted. Above it the allocation goes to EXIT, and the
  // region is that block alone.
  const bool may_hoist = count <= unit.target().limits.export_hoist_limit;
  return open_export_region(may_hoist ? earliest_allocation_block(unit) : unit.exit(),
                            new_export_allocation(unit, count));
}

IrInstruction& place_entry_export(ShaderUnit& unit) {
  // A count of 0 leaves the immediate at 0. Although the opcode is the position one, it is kept as
  // the unit's general allocation.
  unit.exports.allocation = &new_allocation(unit, Opcode::ALLOCATE_POSITION, RegisterFile::IC_RSC, 0);
  return open_export_region(unit.entry(), *unit.exports.allocation);
}

}  // namespace tessu::compiler
