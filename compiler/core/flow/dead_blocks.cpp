#include "compiler/core/flow/dead_blocks.h"

namespace tessu::compiler {
namespace {

void drop_phi_sources(Block& join, int position) {
  for (IrInstruction& phi : join.phis()) phi.remove_source(position + 1);
}

void cut_edge(Block& from, Block& to) {
  if (!to.is_subroutine_entry()) drop_phi_sources(to, to.predecessors.index_of(&from));
  remove_edge(from, to);
}

// Its own back edge does not keep a loop alive.
bool is_unreachable(const Block& block) {
  return !block.is_exit() && !block.is_subroutine_entry() &&
         all_of(block.predecessors, [](const Block* from) { return from->is_loop_footer(); });
}

// Cuts the edge, and removes all that could be reached only by it. A footer stays while its header does, but is empty.
void remove_dead_arm(Block& header, Block& arm) {
  cut_edge(header, arm);
  PtrVector<Block> dead(header.unit().scratch(), 1, &arm);
  for (int next = 0; next < dead.size(); ++next) {
    Block& block = *dead[next];
    while (Block* successor = block.successor()) {
      cut_edge(block, *successor);
      if (!block.is_loop_footer() && is_unreachable(*successor)) dead.push_back(successor);
    }

    if (block.is_region_footer() && header_of(block).is_linked()) {
      for (IrInstruction& instruction : block.instructions()) instruction.erase();
      set_immediate_dominator(block, nullptr);
      continue;
    }
    // A footer that nothing reached is not found by the edges.
    if (IfHeaderBlock* inner = block.as<IfHeaderBlock>(); inner && is_unreachable(*inner->footer))
      inner->footer->erase();
    if (LoopHeaderBlock* loop = block.as<LoopHeaderBlock>(); loop && is_unreachable(*loop->footer))
      loop->footer->erase();
    erase_dead_block(block);
  }
}

// What lies within the inner ifs has a parent of its own, so the walk steps over them: a chain of ifs each in the else
// arm of the one before takes a step for each if that is folded, not one for each if within it.
void hand_over_inner_ifs(const IfHeaderBlock& header) {
  for (const Block* block = header.next(); block != header.footer; block = block->next()) {
    IfHeaderBlock* const inner = block->as<IfHeaderBlock>();
    if (!inner) continue;
    if (inner->parent == &header) inner->parent = header.parent;
    if (inner->footer->is_linked()) block = inner->footer;
  }
}

void remove_footer(Block& footer) {
  Block* const arm_end = footer.predecessor();
  Block* const after = footer.successor();
  for (IrInstruction& phi : footer.phis()) {
    if (phi.producer(1)) phi.replace_all_uses_with(*phi.producer(1));
  }
  if (!arm_end || !after) return footer.erase();
  set_immediate_dominator(footer, arm_end);
  remove_block(footer, *arm_end, *after);
}

void remove_header(IfHeaderBlock& header, Block& arm) {
  Block& before = *header.predecessor();
  for (Block* child : PtrVector<Block>(header.unit().scratch(), header.dominator_children)) {
    if (child != &arm) set_immediate_dominator(*child, &arm);
  }
  if (IfHeaderBlock* outer = before.as<IfHeaderBlock>()) {
    (outer->then_block == &header ? outer->then_block : outer->else_block) = &arm;
  }
  remove_block(header, before, arm);
}

}  // namespace

Block& fold_constant_if_region(IfHeaderBlock& header, bool takes_then_arm) {
  Block& taken = *header.successor(takes_then_arm ? 0 : 1);
  remove_dead_arm(header, *header.successor(takes_then_arm ? 1 : 0));
  hand_over_inner_ifs(header);
  remove_footer(*header.footer);
  remove_header(header, taken);
  return taken;
}

void remove_subroutine(SubrEntryBlock& subroutine) {
  Block* const before = subroutine.predecessor();
  Block* const after = subroutine.exit->successor();
  if (before) remove_edge(*before, subroutine);
  if (after) remove_edge(*subroutine.exit, *after);
  if (before && after) add_edge(*before, *after);

  const Block* const end = subroutine.exit->next();
  while (subroutine.next() != end) erase_dead_block(*subroutine.next());
  subroutine.unit().subroutine_entries.remove(&subroutine);
  subroutine.erase();
}

void remove_uncalled_subroutines(ShaderUnit& unit) {
  // The list holds every subroutine's entry, and a program without subroutines need not be walked for calls.
  if (unit.subroutine_entries.empty()) return;
  const int reached = unit.new_visit();
  PtrVector<Block> work(unit.scratch(), 1, &unit.entry());
  while (!work.empty()) {
    const Block* const region = work.take_last();
    for (const Block* block = region; block && block->region == region; block = block->next()) {
      const CallBlock* const call = block->as<CallBlock>();
      if (call && call->callee && std::exchange(call->callee->mark, reached) != reached) work.push_back(call->callee);
    }
  }

  for (Block& block : unit.blocks()) {
    SubrEntryBlock* const subroutine = block.as<SubrEntryBlock>();
    if (subroutine && subroutine->mark != reached && subroutine->exit) remove_subroutine(*subroutine);
  }
}

void erase_dead_block(Block& block) {
  if (CallBlock* call = block.as<CallBlock>(); call && call->callee)
    drop_phi_sources(*call->callee, call->callee->call_sites.index_of(call));
  if (const JumpBlock* jump = block.as<JumpBlock>()) {
    --(jump->is_break() ? jump->loop->break_count : jump->loop->continue_count);
  }
  block.erase();
}

}  // namespace tessu::compiler
