/*
 * Takes the barrier off the unit, looks backwards from EXIT for its place, and puts a clone there
 * in a block of its own.
 */
#include "compiler/frontend/completion/barrier.h"

namespace tessu::compiler {
namespace {

// Null when a barrier is there already.
Block* find_block_before_barrier(const ShaderUnit& unit) {
  Block* outer_end = nullptr;  // of the outermost region that the walk is in
  for (Block* block = unit.exit().prev(); block; block = block->prev()) {
    if (!outer_end && block->is_barrier()) return nullptr;
    if (!outer_end && block->is_region_footer()) outer_end = block;
    if (block->has(BlockFlag::NEEDS_BARRIER)) return outer_end ? outer_end : block;
    // Tested after the flag, so that a header that needs the barrier still counts as part of its
    // region.
    if (outer_end && block == &header_of(*outer_end)) outer_end = nullptr;
  }
  return unit.exit().prev();
}

}  // namespace

void insert_barrier_block(ShaderUnit& unit) {
  IrInstruction* const barrier = std::exchange(unit.barrier, nullptr);
  if (!barrier) return;

  if (Block* before = find_block_before_barrier(unit); before && before->successor()) {
    auto& block = unit.new_block<BarrierBlock>();
    block.barrier = &block.append(barrier->clone());
    // Edges and block order are kept apart, so the new block has to enter both.
    insert_block_on_edge(*before, *before->successor(), block);
    unit.insert_block_after(*before, block);
  }
  barrier->erase();
}

}  // namespace tessu::compiler
