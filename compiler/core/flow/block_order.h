// The orders in which passes walk the blocks that can be reached from ENTRY.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Depth-first preorder, taking successors in their order. It is kept until the block list changes.
Span<Block* const> get_block_order(ShaderUnit& unit);

inline Range<ReverseIterator<Block* const>> reverse_block_order(ShaderUnit& unit) {
  const Span<Block* const> order = get_block_order(unit);
  return {{order.end()}, {order.begin()}};
}

// The same walk made afresh, in the scratch arena.
struct DepthFirstWalk {
  explicit DepthFirstWalk(ShaderUnit& unit);

  PtrVector<Block> preorder;
  PtrVector<Block> postorder;
  Vector<int> parent;  // by position in the preorder: the position of the block from which it was reached
};

// By block id: its place in the block list. In the scratch arena.
Vector<int> block_list_positions(const ShaderUnit& unit);

inline constexpr int MAX_BLOCK_WEIGHT = 24;

// Estimates how often each block runs: two more in each loop, one less in each arm of an if.
void compute_block_weights(ShaderUnit& unit);

// The heaviest first, and within one weight the later first. In the scratch arena.
PtrVector<Block> sort_blocks_by_weight(ShaderUnit& unit);

}  // namespace tessu::compiler
