#include "compiler/opt/loops/loop_body.h"

#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/instruction_rewrites.h"

namespace tessu::compiler {
namespace {

// The sources of a header phi.
constexpr int FROM_OUTSIDE = 1;
constexpr int FROM_BACK_EDGE = 2;

// For a join that has one predecessor: its phis give way to their sources, and the rest moves to the end of the block.
void empty_join_into(Block& join, Block& block) {
  for (IrInstruction& instruction : join.instructions()) {
    if (instruction.is_phi()) {
      instruction.replace_all_uses_with(*instruction.producer(1));
      instruction.erase();
    } else {
      block.append(instruction);
    }
  }
}

// Control goes from above the loop to `first`, and from the exit block, which stays, to what follows the loop.
void remove_loop_shell(LoopHeaderBlock& loop, Block& first) {
  Block& before = *loop.predecessor();
  Block& exit = *loop.post_footer->prev();
  exit.predecessors.remove(&loop);
  first.predecessors.clear();
  first.predecessors.push_back(&before);
  before.successors.replace(&loop, &first);
  if (IfHeaderBlock* outer = before.as<IfHeaderBlock>()) {
    (outer->then_block == &loop ? outer->then_block : outer->else_block) = &first;
  }

  empty_join_into(*loop.post_footer, exit);
  remove_block(*loop.post_footer, exit, *loop.post_footer->successor());
  loop.footer->erase();
  loop.erase();
}

}  // namespace

PtrVector<LoopHeaderBlock> loops_from_last(const ShaderUnit& unit) {
  PtrVector<LoopHeaderBlock> loops(unit.scratch());
  for (const Block& block : unit.blocks().reversed()) {
    if (LoopHeaderBlock* loop = block.as<LoopHeaderBlock>()) loops.push_back(loop);
  }
  return loops;
}

PtrVector<Block> body_blocks(const LoopHeaderBlock& loop) {
  PtrVector<Block> body(loop.unit().scratch());
  for (Block* block = loop.next(); block != loop.footer; block = block->next()) body.push_back(block);
  return body;
}

BodyCopier::BodyCopier(LoopHeaderBlock& loop)
    : unit_(loop.unit()),
      loop_(loop),
      original_(body_blocks(loop)),
      latest_(unit_.scratch()),
      block_copies_(unit_.scratch()),
      values_(unit_.scratch()) {
  empty_join_into(*loop.footer, *original_.back());
  for (IrInstruction& phi : loop.phis()) values_.at(phi.id()) = phi.producer(FROM_OUTSIDE);
}

IrInstruction* BodyCopier::value_of(IrInstruction* original) const {
  IrInstruction* const copy = original ? values_.get(original->id()) : nullptr;
  return copy ? copy : original;
}

template <typename Kind>
Kind* BodyCopier::copy_of(Kind* block) const {
  Block* const copy = block ? block_copies_.get(block->id()) : nullptr;
  return copy ? static_cast<Kind*>(copy) : block;
}

const PtrVector<Block>& BodyCopier::append_copy() {
  Block& footer = *loop_.footer;
  Block& tail = *footer.prev();
  step_header_phis();

  latest_.clear();
  for (const Block* block : original_) {
    Block& copy = *latest_.push_back(block_copies_.at(block->id()) = &clone_block(*block));
    unit_.insert_block_before(footer, copy);
    copy_instructions(*block, copy);
  }
  for (const Block* block : original_) {
    Block& copy = *block_copies_[block->id()];
    copy_edges(*block, copy);
    copy_region_links(*block, copy);
    for (IrInstruction& instruction : copy.instructions()) remap_copy_sources(instruction);
  }

  tail.successors.replace(&footer, latest_.front());
  latest_.front()->predecessors.push_back(&tail);
  latest_.back()->successors.push_back(&footer);
  footer.predecessors.replace(&tail, latest_.back());
  return latest_;
}

void BodyCopier::resolve_header_phis() {
  step_header_phis();
  for (Block* block : original_) {
    for (IrInstruction& instruction : block->instructions()) {
      for (int k : instruction.all_source_indices()) bind_first_iteration_source(instruction, k);
    }
    if (CallBlock* call = block->as<CallBlock>()) {
      const int site = call->callee->call_sites.index_of(call);
      for (IrInstruction& argument : call->callee->phis()) bind_first_iteration_source(argument, site + 1);
    }
  }
  for (IrInstruction& phi : loop_.phis()) phi.replace_all_uses_with(*value_of(&phi));
}

void BodyCopier::step_header_phis() {
  PtrVector<IrInstruction> carried(unit_.scratch());
  for (const IrInstruction& phi : loop_.phis()) carried.push_back(value_of(phi.producer(FROM_BACK_EDGE)));
  int next = 0;
  for (const IrInstruction& phi : loop_.phis()) values_[phi.id()] = carried[next++];
}

void BodyCopier::copy_instructions(const Block& block, Block& copy) {
  for (const IrInstruction& instruction : block.instructions()) {
    IrInstruction& twin = instruction.clone();
    if (!unit_.is_linked()) {
      bind_operands(twin);
    } else if (writes_free_temporary(twin)) {
      twin.number_by_id(twin.dest.file);
    }
    values_.at(instruction.id()) = &copy.append(twin);
  }
}

void BodyCopier::copy_edges(const Block& block, Block& copy) {
  if (&block != original_.front()) {
    for (Block* predecessor : block.predecessors) copy.predecessors.push_back(copy_of(predecessor));
  }
  if (const JumpBlock* jump = block.as<JumpBlock>(); jump && jump->loop == &loop_) {
    add_edge(copy, *jump->successor());
    ++(jump->is_break() ? loop_.break_count : loop_.continue_count);
  } else if (&block != original_.back()) {
    for (Block* successor : block.successors) copy.successors.push_back(copy_of(successor));
  }
}

void BodyCopier::copy_region_links(const Block& block, Block& copy) {
  if (const IfHeaderBlock* header = block.as<IfHeaderBlock>()) {
    auto& twin = copy.to<IfHeaderBlock>();
    twin.branch = value_of(header->branch);
    twin.then_block = copy_of(header->then_block);
    twin.else_block = copy_of(header->else_block);
    twin.parent = copy_of(header->parent);
    twin.footer = copy_of(header->footer);
    twin.footer->header = &twin;
  } else if (const LoopHeaderBlock* loop = block.as<LoopHeaderBlock>()) {
    auto& twin = copy.to<LoopHeaderBlock>();
    twin.control = value_of(loop->control);
    twin.start = loop->start;
    twin.step = loop->step;
    twin.enclosing_loop = copy_of(loop->enclosing_loop);
    twin.footer = copy_of(loop->footer);
    twin.post_footer = copy_of(loop->post_footer);
    twin.footer->header = twin.post_footer->header = &twin;
  } else if (JumpBlock* jump = copy.as<JumpBlock>()) {
    jump->loop = copy_of(jump->loop);
  } else if (const CallBlock* call = block.as<CallBlock>()) {
    add_call_site(*call, copy.to<CallBlock>());
  }
}

void BodyCopier::remap_copy_sources(IrInstruction& copy) {
  if (IrInstruction* const link = copy.fetch().link) copy.edit_fetch().link = value_of(link);
  for (int k : copy.all_source_indices()) {
    IrInstruction* const original = copy.producer(k);
    if (!original) continue;
    IrInstruction* const value = value_of(original);
    copy.set_producer(k, value == original && k <= copy.source_count() ? &clone_if_group(*original) : value);
  }
}

void BodyCopier::add_call_site(const CallBlock& call, CallBlock& copy) {
  PtrVector<CallBlock>& sites = call.callee->call_sites;
  const int site = sites.index_of(const_cast<CallBlock*>(&call));
  sites.push_back(&copy);
  for (IrInstruction& argument : call.callee->phis()) {
    IrOperand passed = argument.source(site + 1);
    passed.producer = value_of(passed.producer);
    argument.set_source(sites.size(), passed);
  }
}

void BodyCopier::bind_first_iteration_source(IrInstruction& reader, int k) const {
  const IrInstruction* const producer = reader.producer(k);
  if (producer && producer->is_phi() && producer->block() == &loop_)
    reader.set_producer(k, producer->producer(FROM_OUTSIDE));
}

void dissolve_loop(LoopHeaderBlock& loop) {
  if (Block& jump = *loop.footer->prev(); jump.is_jump()) jump.erase();
  for (Block* block : body_blocks(loop)) {
    --block->level;
    LoopHeaderBlock* const inner = block->as<LoopHeaderBlock>();
    if (inner && inner->enclosing_loop == &loop) inner->enclosing_loop = loop.enclosing_loop;
  }

  Block& last = *loop.footer->prev();
  last.successors.clear();
  add_edge(last, *loop.post_footer->prev());
  remove_loop_shell(loop, *loop.next());
}

void erase_loop(LoopHeaderBlock& loop) {
  for (IrInstruction& phi : loop.phis()) phi.replace_all_uses_with(*phi.producer(FROM_OUTSIDE));
  for (Block* block : body_blocks(loop)) erase_dead_block(*block);
  remove_loop_shell(loop, *loop.post_footer->prev());
}

}  // namespace tessu::compiler
