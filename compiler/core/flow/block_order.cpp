/*
 * Walks the blocks from the entry with explicit stacks and queues. One depth-first walk gives the
 * preorder, which the unit caches; a separate breadth-first walk hands out weights, which must be
 * computed before the blocks are sorted by them.
 */
#include "compiler/core/flow/block_order.h"

#include <array>
#include <utility>

namespace tessu::compiler {
namespace {

constexpr int ENTRY_WEIGHT = 4;

// A block of weight 4 gives 6 to a successor at a deeper level, an if header of 6 gives 5 to its
// arms, and an arm of 5 gives its footer 6 again.
int weight_after(const Block& from, const Block& to) {
  if (to.level > from.level) return from.weight + 2;
  if (to.is_post_loop_footer()) return header_of(to).weight;
  if (from.is_if_header()) return max(from.weight - 1, 0);
  return to.is_if_footer() ? from.weight + 1 : from.weight;
}

}  // namespace

DepthFirstWalk::DepthFirstWalk(ShaderUnit& unit)
    : preorder(unit.scratch()), postorder(unit.scratch()), parent(unit.scratch()) {
  struct Frame {
    int position;
    int next_successor;
  };
  Vector<Frame> path(unit.scratch());
  BitSet reached(unit.scratch(), unit.block_id_count());

  const auto enter = [&](Block& block, int from) {
    reached.set(block.id());
    path.push_back({preorder.size(), 0});
    preorder.push_back(&block);
    parent.push_back(from);
  };

  enter(unit.entry(), -1);
  while (!path.empty()) {
    Frame& top = path.back();
    Block* const next = preorder[top.position]->successor(top.next_successor++);
    if (!next) {
      postorder.push_back(preorder[path.take_last().position]);
    } else if (!reached.test(next->id())) {
      // Entering may move the stack's storage, so top must not be used after this call.
      enter(*next, top.position);
    }
  }
}

Span<Block* const> get_block_order(ShaderUnit& unit) {
  if (unit.cached_preorder.size() == 0) {
    // The walk's own vectors lie in scratch memory, so the order is copied to the unit's arena to
    // outlast them.
    const PtrVector<Block> order(unit.arena(), DepthFirstWalk(unit).preorder);
    unit.cached_preorder = {order.begin(), order.size()};
  }
  return unit.cached_preorder;
}

Vector<int> block_list_positions(const ShaderUnit& unit) {
  Vector<int> positions(unit.scratch(), unit.block_id_count());
  int position = 0;
  for (const Block& block : unit.blocks()) positions[block.id()] = position++;
  return positions;
}

void compute_block_weights(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) block.weight = 0;
  unit.entry().weight = ENTRY_WEIGHT;

  PtrVector<Block> queue(unit.scratch(), 1, &unit.entry());
  for (int next = 0; next < queue.size(); ++next) {
    const Block& from = *queue[next];
    for (Block* to : from.successors) {
      // Zero stands for not yet weighed: the first edge to give a block more settles its weight.
      if (to->weight != 0) continue;
      to->weight = min(weight_after(from, *to), MAX_BLOCK_WEIGHT);
      queue.push_back(to);
    }
  }
}

// A counting sort: one walk counts the blocks of each weight, which gives each weight its first place, and a second
// walk from the end of the list puts each block at the next place of its weight.
PtrVector<Block> sort_blocks_by_weight(ShaderUnit& unit) {
  std::array<int, MAX_BLOCK_WEIGHT + 1> next_place{};
  int block_count = 0;
  for (const Block& block : unit.blocks()) {
    ++next_place[block.weight];
    ++block_count;
  }
  int place = 0;
  // With weights 4, 6 and 4 in list order, weight 6 starts at place 0 and weight 4 at place 1; the
  // last block then takes place 1 and the first takes place 2.
  for (int weight = MAX_BLOCK_WEIGHT; weight >= 0; --weight) place += std::exchange(next_place[weight], place);

  PtrVector<Block> order(unit.scratch(), block_count);
  for (Block& block : unit.blocks().reversed()) order[next_place[block.weight]++] = &block;
  return order;
}

}  // namespace tessu::compiler
