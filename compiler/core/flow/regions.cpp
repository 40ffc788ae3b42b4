/*
 * Finds the region around a block, and edits regions while keeping edges, block list and arm
 * pointers in step. The walks climb through block_above and go from the footer of an if or loop to
 * its header, so a region that lies wholly before the block is passed in one hop. The edits either
 * splice in plain blocks, through new_block_on_edge, or take blocks out. Several of them go by the
 * block list rather than by edges, and rely on a region standing there unbroken from header to
 * footer.
 */
#include "compiler/core/flow/regions.h"

namespace tessu::compiler {
namespace {

// What a block's flags say of its instructions, and so must follow those instructions.
constexpr Flags<BlockFlag> CONTENT_FLAGS{BlockFlag::HAS_FETCH, BlockFlag::WRITES_G, BlockFlag::WRITES_KN,
                                         BlockFlag::WRITES_TXK, BlockFlag::NEEDS_BARRIER};

// Never the back edge of a loop.
Block* block_above(const Block& block) {
  if (!block.is_loop_header()) return block.predecessor();
  for (Block* predecessor : block.predecessors) {
    if (!predecessor->is_loop_footer()) return predecessor;
  }
  // A loop header that nothing but its own footer reaches has no block above it, and the walks end
  // there.
  return nullptr;
}

Block& new_block_on_edge(Block& from, Block& to, int level) {
  Block& middle = from.unit().new_block();
  middle.level = level;
  // The new block dominates EXIT when `to` does and this edge is the one way in, a loop's back
  // edge aside. A loop header with two predecessors passes, as 2 == 1 + 1; an if footer where two
  // arms meet does not, as 2 != 1 + 0.
  middle.flags.set(BlockFlag::DOMINATES_EXIT,
                   to.has(BlockFlag::DOMINATES_EXIT) && to.predecessors.size() == 1 + to.is_loop_header());
  insert_block_on_edge(from, to, middle);
  // Dominators are touched only where `from` shows that they exist. ENTRY has no dominator of its
  // own, hence the look at the children.
  if (from.immediate_dominator || !from.dominator_children.empty()) set_immediate_dominator(middle, &from);
  if (to.immediate_dominator == &from) set_immediate_dominator(to, &middle);
  return middle;
}

void give_plain_successor(Block& footer) {
  if (!footer.successor() || footer.first_simple_or_exit_successor()) return;
  footer.unit().insert_block_after(footer, new_block_on_edge(footer, *footer.successor(), footer.level));
}

void give_plain_predecessor(Block& header) {
  Block* const above = block_above(header);
  if (!above || header.first_simple_or_entry_predecessor()) return;
  Block& middle = new_block_on_edge(*above, header, header.level);
  header.unit().insert_block_before(header, middle);
  if (IfHeaderBlock* outer = above->as<IfHeaderBlock>()) {
    // find_enclosing_if tells the arms apart by comparing then_block with the block it came from,
    // so the arm must now begin at the new block.
    if (outer->then_block == &header) outer->then_block = &middle;
    if (outer->else_block == &header) outer->else_block = &middle;
  }
}

BitSet find_reachable_blocks(ShaderUnit& unit) {
  BitSet reached(unit.scratch(), unit.block_id_count());
  PtrVector<Block> work(unit.scratch());
  const auto reach = [&](Block& block) {
    if (reached.test(block.id())) return;
    reached.set(block.id());
    work.push_back(&block);
  };

  for (Block& block : unit.blocks()) {
    // EXIT and the subroutine entries count as reached even when no edge leads to them.
    if (block.is_entry() || block.is_exit() || block.is_subroutine_entry()) reach(block);
  }
  while (!work.empty()) {
    for (Block* successor : work.take_last()->successors) reach(*successor);
  }
  return reached;
}

}  // namespace

Block* find_enclosing_region_header(const Block& block) {
  // A header starts above itself, so that the answer is the region around it and not its own.
  Block* above = block.is_region_header() ? block_above(block) : const_cast<Block*>(&block);
  while (above && !above->is_region_header() && !above->is_entry()) {
    above = block_above(above->is_region_footer() ? header_of(*above) : *above);
  }
  return above;
}

EnclosingIf find_enclosing_if(const Block& block) {
  // A footer lies outside the region that it closes, so the search starts from that region's
  // header and looks above it.
  const Block* below = block.is_if_footer() || block.is_post_loop_footer() ? &header_of(block) : &block;
  while (Block* above = block_above(*below)) {
    if (IfHeaderBlock* header = above->as<IfHeaderBlock>()) return {header, header->then_block == below};
    below = above->is_if_footer() || above->is_post_loop_footer() ? &header_of(*above) : above;
  }
  return {};
}

IfHeaderBlock* find_enclosing_if_header(const Block& block) {
  const Block* below = &block;
  while (!below->is_if_footer()) {
    if (below->is_post_loop_footer()) below = &header_of(*below);
    Block* const above = block_above(*below);
    if (!above) return nullptr;
    if (IfHeaderBlock* header = above->as<IfHeaderBlock>()) return header;
    below = above;
  }
  // The if just passed is a neighbour at the same level, so its parent is the answer. That holds
  // only while the parent fields are current, which enclose_in_if sees to when it adds an if.
  return header_of(*below).to<IfHeaderBlock>().parent;
}

EnclosingIf EnclosingIfs::of(const Block& block) {
  EnclosingIf around;
  passed_.clear();
  for (const Block* below = &block;;) {
    if (const Known known = known_.get(below->id()); known.is_known) {
      around = known.around;
      break;
    }
    passed_.push_back(below->id());
    if (below->is_if_footer() || below->is_post_loop_footer()) {
      below = &header_of(*below);
      continue;
    }
    Block* const above = block_above(*below);
    if (!above) break;
    if (IfHeaderBlock* header = above->as<IfHeaderBlock>()) {
      around = {header, header->then_block == below};
      break;
    }
    below = above;
  }
  // The blocks passed lie in one arm, so they share the answer, in_then_arm included. Finding no
  // if is stored as well, which is why is_known is kept apart from a null header.
  for (int id : passed_) known_.at(id) = {around, true};
  return around;
}

Block& find_region_body_end(Block& block) {
  Block* last = &block;
  while (!last->is_exit() && !last->is_jump()) {
    // A nested region is one step, from its header straight to its closing footer. In an arm of
    // plain block, if, plain block, the walk goes from the first block to the if header, its
    // footer and the last block, and stops there because a footer follows.
    if (last->is_region_header()) last = &closing_footer_of(*last);
    Block* const next = last->successor();
    if (!next || next->is_region_footer()) break;
    last = next;
  }
  return *last;
}

// Adds to what the heir has. Flags about the donor's place in the graph, such as DOMINATES_EXIT,
// stay behind.
void inherit_content_flags(Block& heir, const Block& donor) {
  heir.flags.set(Flags<BlockFlag>::from_bits(donor.flags.bits() & CONTENT_FLAGS.bits()));
}

bool merge_straight_line_pair(Block& first, Block& second) {
  if (!first.is_simple() || !second.is_simple() || first.successors.size() != 1 || second.predecessors.size() != 1 ||
      !second.successor()) {
    return false;
  }
  for (IrInstruction& instruction : second.instructions()) first.append(instruction);
  inherit_content_flags(first, second);
  // remove_block ends in erase(), which erases the instructions still in the block, so they must
  // have moved out by now. It also needs a block to come after, hence the successor test above.
  remove_block(second, first, *second.successor());
  return true;
}

void split_region_edges(Block& first, Block& last) {
  for (Block* block = &first; block; block = block->next()) {
    if (block->is_if_footer() || block->is_post_loop_footer()) give_plain_successor(*block);
    // Where a header directly follows a footer, the footer's turn has already put a plain block
    // between them, so the header finds one and adds no second.
    if (block->is_region_header()) give_plain_predecessor(*block);
    if (block == &last) return;
    while (block->successor() && merge_straight_line_pair(*block, *block->successor())) {
      // The merge may have swallowed `last`, and going on would run past the end of the range.
      if (!last.is_linked()) return;
    }
  }
}

bool region_is_empty(Block& header, Block& end) {
  for (const Block* block = &header; block != &end; block = block->next()) {
    // A header may hold one instruction for its own control; a second one makes the region count
    // as not empty.
    const int control_instructions = block->is_region_header() ? 1 : 0;
    if (block->instruction_count() > control_instructions || block->is_call_block() || block->is_inline_func_end())
      return false;
    // A jump within an if may act on a loop around that if, so removing the if could change the
    // loop.
    if (block->is_jump() && header.is_if_header()) return false;
  }
  return end.is_empty();
}

void remove_region(Block& header, Block& end) {
  // The header must have a block above it. The gap is closed while both ends still exist: `after`
  // gets `before` as its predecessor in place of `end`, and as its dominator too if that was
  // `end`.
  Block& before = *block_above(header);
  if (Block* after = end.successor()) {
    before.successors.replace(&header, after);
    after->predecessors.replace(&end, &before);
    if (after->immediate_dominator == &end) set_immediate_dominator(*after, &before);
  } else {
    before.successors.remove(&header);
  }
  while (header.next() != &end) header.next()->erase();
  // The header outlives the blocks inside, because the loop finds them through its next().
  header.erase();
  end.erase();
}

void empty_region(Block& start, Block& stop) {
  PtrVector<Block> work(start.unit().scratch(), 1, &start);
  while (!work.empty()) {
    Block& block = *work.take_last();
    // Also the visited mark. Two arms may both queue their join before its turn comes; the second
    // time it has no instructions left to erase.
    block.emptied = true;
    // Backwards, so that within straight-line code a user goes before the producer that it reads.
    for (IrInstruction& instruction : block.instructions_reversed()) instruction.erase();
    if (IfHeaderBlock* header = block.as<IfHeaderBlock>()) header->branch = nullptr;
    if (&block == &stop) continue;
    for (Block* next : block.successors) {
      if (next != stop.successor() && !next->is_loop_footer() && !next->is_jump() && !next->emptied)
        work.push_back(next);
    }
  }
}

void remove_unreachable_blocks(ShaderUnit& unit) {
  const BitSet reachable = find_reachable_blocks(unit);
  for (Block& block : unit.blocks()) {
    if (reachable.test(block.id())) continue;
    while (block.successor()) remove_edge(block, *block.successor());
    // A footer whose header lives on stays, and so does a SUBR_EXIT, but their outgoing edges are
    // gone by now.
    const bool still_named =
        block.is_region_footer() ? reachable.test(header_of(block).id()) : block.is_subroutine_exit();
    if (still_named) continue;
    block.erase();
    ++unit.statistics.removed_blocks;
  }
}

bool is_loop_exit_block(const Block& block) {
  // A loop's header also precedes the first block of its body; the successor tells the two apart.
  return block.predecessor() && block.predecessor()->is_loop_header() && block.successor()->is_post_loop_footer();
}

}  // namespace tessu::compiler
