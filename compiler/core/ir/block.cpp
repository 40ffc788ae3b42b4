/*
 * Holds a block's instructions between two markers, and keeps edges and the dominator tree
 * consistent while blocks are edited. Instructions carry spaced-out positions, so precedes() needs
 * one comparison: an insertion takes a free number, and when none is left the numbering is dropped
 * until the next precedes() rebuilds it. An edge is stored twice, among the successors of one
 * block and the predecessors of the other, and the free functions change both sides and tell the
 * unit that its block orders are out of date.
 */
#include "compiler/core/ir/block.h"

#include <climits>

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

// About twelve instructions can be inserted one after another at one place before the block is numbered again.
constexpr int POSITION_SPACING = 1 << 12;
// A marker steps out of the way of an instruction inserted next to it while it keeps this far from the ends of the
// range.
constexpr int64_t LOWEST_POSITION = INT_MIN + 2 * POSITION_SPACING, HIGHEST_POSITION = INT_MAX - 2 * POSITION_SPACING;

}  // namespace

Block::Block(ShaderUnit& unit, BlockKind kind)
    : successors(unit.arena()),
      predecessors(unit.arena()),
      dominator_children(unit.arena()),
      dominance_frontier(unit.arena()),
      kind_(kind),
      unit_(&unit),
      id_(unit.block_ids_++) {
  // The markers are appended directly, since insert_after needs an instruction to stand next to.
  // With them in place an ordinary instruction has a neighbour on both sides, and insertion needs
  // no case for an empty block.
  for (Opcode opcode : {Opcode::BLOCK_START, Opcode::BLOCK_END}) {
    IrInstruction& marker = unit.new_instruction(opcode);
    marker.block_ = this;
    instructions_.append(marker);
  }
}

const char* Block::kind_name() const {
  static constexpr const char* NAMES[] = {
      "SIMPLE",    "ENTRY",       "EXIT",      "LOOP_HEADER", "LOOP_FOOTER",     "POST_LOOP_FOOTER",
      "IF_HEADER", "IF_HEADER_S", "IF_FOOTER", "IF_FOOTER_S", "JUMP_TABLE",      "JUMP_TABLE_FOOTER",
      "BREAK",     "CONTINUE",    "BARRIER",   "CALL_BLOCK",  "INLINE_FUNC_END", "ANY",
      "MIRROR",    "SUBR_ENTRY",  "SUBR_EXIT"};
  const LoopHeaderBlock* loop = as<LoopHeaderBlock>();
  // The names are looked up by the number of the kind, so their order must match BlockKind.
  return loop && loop->is_rep ? "REP_HEADER" : NAMES[number_of(kind_)];
}

IrInstruction& Block::first_non_phi() const {
  // The end marker is no phi and so stops the walk. In a block of nothing but phis it is the
  // result, and still a valid place to insert before.
  IrInstruction* instruction = start_marker().next();
  while (instruction->is_phi()) instruction = instruction->next();
  return *instruction;
}

IrInstruction& Block::insert_before(IrInstruction& position, IrInstruction& instruction) {
  assert(position.block_ == this && &position != &start_marker());
  return &position == &instruction ? instruction : insert_after(*position.prev(), instruction);
}

IrInstruction& Block::insert_after(IrInstruction& position, IrInstruction& instruction) {
  assert(position.block_ == this && position.next() && instruction.is_live());
  // Detaching the instruction would take away the very position to insert after.
  if (&position == &instruction) return instruction;
  instruction.detach();
  instruction.block_ = this;
  instructions_.insert_after(position, instruction);
  take_position(instruction);
  return instruction;
}

bool Block::precedes(const IrInstruction& a, const IrInstruction& b) const {
  assert(a.block_ == this && b.block_ == this && a.is_linked() && b.is_linked());
  if (!positions_current_) number_positions();
  return a.position_ < b.position_;
}

// Next to a marker there is room until the positions near the end of their range.
void Block::take_position(IrInstruction& inserted) {
  // Without a current numbering there is nothing to fit into; number_positions will cover this
  // instruction as well.
  if (!positions_current_) return;
  IrInstruction &before = *inserted.prev(), &after = *inserted.next();
  // In 64 bits, because the difference of two int positions can exceed an int.
  const int64_t gap = int64_t{after.position_} - before.position_;
  if (&after == &end_marker() && before.position_ < HIGHEST_POSITION) {
    // Appending pushes the end marker along. With the last instruction at 8192 and the marker at
    // 12288, the new one gets 12288 and the marker moves to 16384, so appending does not use up
    // the gaps.
    inserted.position_ = before.position_ + POSITION_SPACING;
    after.position_ = inserted.position_ + POSITION_SPACING;
  } else if (&before == &start_marker() && after.position_ > LOWEST_POSITION) {
    // The mirror image at the front, where positions may fall below zero: with the first
    // instruction at 8192, the new one gets 4096 and the start marker 0.
    inserted.position_ = after.position_ - POSITION_SPACING;
    before.position_ = inserted.position_ - POSITION_SPACING;
  } else if (gap > 1) {
    // Halfway between the neighbours: between 8192 and 12288 the gap is 4096 and the result 10240.
    // A gap of 1 has no number left inside.
    inserted.position_ = static_cast<int>(before.position_ + gap / 2);
  } else {
    positions_current_ = false;
  }
}

void Block::number_positions() const {
  // The spacing shrinks for huge blocks, so that the last position stays below HIGHEST_POSITION
  // and fits an int. With 524,285 entries in the list it drops from 4096 to 4095.
  const int64_t spacing = min<int64_t>(POSITION_SPACING, HIGHEST_POSITION / (instructions_.size() + 1));
  int64_t position = 0;
  for (IrInstruction& instruction : instructions_) instruction.position_ = static_cast<int>(position += spacing);
  positions_current_ = true;
}

Block* Block::first_simple_or_entry_predecessor() const {
  for (Block* block : predecessors) {
    if (block->is_simple() || block->is_entry()) return block;
  }
  return nullptr;
}

Block* Block::first_simple_or_exit_successor() const {
  for (Block* block : successors) {
    if (block->is_simple() || block->is_exit()) return block;
  }
  return nullptr;
}

void Block::redirect_successor(Block& old, Block& replacement) {
  successors.replace(&old, &replacement);
  old.predecessors.remove(this);
  replacement.predecessors.push_unique(this);
  unit_->invalidate_block_orders();
}

void Block::erase() {
  for (IrInstruction& instruction : instructions_reversed()) instruction.erase();
  // Whatever names the block from outside has to let go of it: the callee's list of call sites,
  // and the dominator's list of children.
  if (CallBlock* call = as<CallBlock>(); call && call->callee) call->callee->call_sites.remove(call);
  if (immediate_dominator) immediate_dominator->dominator_children.remove(this);
  unit_->unlink_block(*this);
}

void add_edge(Block& from, Block& to) {
  // A second edge between the same two blocks is ignored, and the early return keeps it out of
  // both lists.
  if (!to.predecessors.push_unique(&from)) return;
  from.successors.push_back(&to);
  from.unit().invalidate_block_orders();
}

void remove_edge(Block& from, Block& to) {
  from.successors.remove(&to);
  to.predecessors.remove(&from);
  from.unit().invalidate_block_orders();
}

void insert_block_on_edge(Block& from, Block& to, Block& middle) {
  // The new block takes over the old entries in both lists, so a first successor or predecessor
  // stays first, which the walks over regions go by. `middle` should come without these edges, for
  // they are added unchecked.
  from.successors.replace(&to, &middle);
  to.predecessors.replace(&from, &middle);
  middle.predecessors.push_back(&from);
  middle.successors.push_back(&to);
  from.unit().invalidate_block_orders();
}

void bypass_block(Block& block, Block& before, Block& after) {
  // The translator makes the edges into EXIT last of all.
  if (after.is_exit() && !block.unit().has(UnitFlag::TRANSLATED)) {
    before.successors.remove(&block);
  } else {
    before.successors.replace(&block, &after);
  }
  after.predecessors.replace(&block, &before);
  block.predecessors.remove(&before);
  block.successors.remove(&after);
  block.unit().invalidate_block_orders();
}

void remove_block(Block& block, Block& before, Block& after) {
  // Has to come before the erase, while `block` still knows its own dominator, to which `after`
  // now passes.
  if (after.immediate_dominator == &block) set_immediate_dominator(after, block.immediate_dominator);
  bypass_block(block, before, after);
  block.erase();
}

void set_immediate_dominator(Block& block, Block* dominator) {
  if (block.immediate_dominator == dominator) return;
  if (block.immediate_dominator) block.immediate_dominator->dominator_children.remove(&block);
  // A null dominator leaves the block detached from the tree.
  if (dominator) dominator->dominator_children.push_unique(&block);
  block.immediate_dominator = dominator;
  block.unit().dominator_numbering.invalidate();
}

bool dominates(const Block& a, const Block& b) { return b.unit().dominator_numbering.dominates(a, b); }

Block* common_dominator(Block& a, Block& b) {
  // Climbs from `a`, which is itself the answer if it dominates `b`. The result is null when no
  // block on the way up dominates `b`.
  Block* above = &a;
  while (above && !dominates(*above, b)) above = above->immediate_dominator;
  return above;
}

}  // namespace tessu::compiler
