/*
 * Builds the control flow graph block by block as the program's statements arrive. last_ is the
 * block laid out last, and stacks of open ifs and loops tell where an else or an end belongs; a
 * mismatch ends the compile as MALFORMED_PROGRAM. Breaks and continues are noted first and become
 * blocks when an arm or the loop closes. Jumps that need lowering later are handed on in the
 * record.
 */
#include "compiler/frontend/context/flow_builder.h"

#include "compiler/core/flow/loops.h"

namespace tessu::compiler {
namespace {

constexpr int LOOP_CONSTANT = 0;

}  // namespace

FlowBuilder::FlowBuilder(CodeBuilder& code, TranslationRecord& record)
    : unit_(&code.unit()),
      code_(&code),
      record_(&record),
      last_(&unit_->entry()),
      ifs_(unit_->scratch()),
      loops_(unit_->scratch()),
      subroutines_by_label_(unit_->scratch()) {
  continue_in(follow(unit_->new_block()));
}

// Sets only the order of blocks and the loop level, with no edge from the block before. follow
// adds that edge, so place alone serves where control does not fall through.
Block& FlowBuilder::place(Block& block) {
  unit_->insert_block_after(*last_, block);
  block.level = level_;
  last_ = &block;
  return block;
}

Block& FlowBuilder::follow(Block& block) {
  add_edge(*last_, block);
  return place(block);
}

void FlowBuilder::continue_behind(Block& block) {
  follow(block);
  continue_in(follow(unit_->new_block()));
}

void FlowBuilder::require(bool well_formed) const {
  if (!well_formed) unit_->abort(ErrorCode::MALFORMED_PROGRAM);
}

void FlowBuilder::open_if(IrInstruction& branch) {
  IfHeaderBlock* const enclosing = innermost_if();
  auto& header = unit_->new_block<IfHeaderBlock>(branch, enclosing);
  if (enclosing) {
    enclosing->flat_arms = header.top_level = false;
    if (unit_->option_enabled(Option::LOWER_BREAKS_AND_CONTINUES)) {
      enclosing->flags.set(BlockFlag::NESTED_IF);
      header.flags.set(BlockFlag::NESTED_IF);
    }
  }
  bind_operands(branch);
  ifs_.push_back({&header, nullptr});
  if (innermost_loop()) ++innermost_loop()->open_ifs;

  follow(header);
  continue_in(place(*header.then_block));
}

void FlowBuilder::open_else() {
  // Refuses a second else, and one whose if was opened outside the current loop.
  require(!ifs_.empty() && !ifs_.back().then_end && innermost_if()->level == level_);
  // Made before then_end is taken, so that an arm that ends in a jump has the jump block as its
  // end.
  make_pending_jump();
  ifs_.back().then_end = last_;

  IfHeaderBlock& header = *innermost_if();
  header.else_block = &place(unit_->new_block());
  add_edge(header, *header.else_block);
  continue_in(*header.else_block);
}

void FlowBuilder::close_if() {
  require(!ifs_.empty() && innermost_if()->level == level_);
  // An if without an else gets an empty one, so that both arms exist from here on.
  if (!ifs_.back().then_end) open_else();

  Block& then_end = *ifs_.back().then_end;
  IfFooterBlock& footer = *innermost_if()->footer;
  if (!then_end.is_jump()) {
    add_edge(then_end, footer);
    make_pending_jump();
  }
  // A jump already has its edge to the loop and must not fall into the footer.
  last_->is_jump() ? place(footer) : follow(footer);
  continue_in(follow(unit_->new_block()));

  ifs_.take_last();
  if (innermost_loop()) --innermost_loop()->open_ifs;
}

void FlowBuilder::open_loop(bool is_rep) {
  LoopHeaderBlock& header = new_counted_loop(*unit_, LOOP_CONSTANT, innermost_loop());
  header.is_rep = is_rep;
  bind_operands(*header.control);
  loops_.push_back(&header);

  follow(header);
  ++level_;
  continue_in(follow(unit_->new_block()));
  header.first_instruction_id = unit_->instruction_id_count();
}

void FlowBuilder::close_loop() {
  require(!loops_.empty() && innermost_loop()->open_ifs == 0);
  make_pending_jump();
  LoopHeaderBlock& header = *loops_.take_last();

  // The hardware can make a loop's only break itself.
  PtrVector<JumpBlock>& breaks = record_->loop_break_blocks;
  // A break outside the ifs of its loop is not listed, so the last entry can belong to another
  // loop.
  if (header.break_count == 1 && !breaks.empty() && breaks.back()->loop == &header) breaks.take_last();

  last_->is_jump() ? place(*header.footer) : follow(*header.footer);
  // When the body ends in a break and has no continue, nothing reaches the footer, and the loop
  // gets no edge back.
  if (!header.footer->predecessors.empty()) add_edge(*header.footer, header);
  --level_;
  // The header's own way out leads through a block before post_footer, which breaks pass over.
  add_edge(header, place(unit_->new_block()));
  continue_behind(*header.post_footer);
}

// The walk goes outwards through rep loops and stops at the first loop of the other kind: with a
// rep inside a counted loop, both are marked. With only rep loops, or none, the unit is flagged.
void FlowBuilder::note_index_use() {
  for (LoopHeaderBlock* loop : loops_.reversed()) {
    loop->uses_index = true;
    if (!loop->is_rep) return;
  }
  unit_->flags.set(UnitFlag::INDEX_OUTSIDE_LOOP);
}

void FlowBuilder::jump(BlockKind kind) {
  if (innermost_loop()) pending_jump_ = kind;
}

void FlowBuilder::make_pending_jump() {
  if (!pending_jump_) return;
  LoopHeaderBlock& loop = *innermost_loop();
  auto& jump = unit_->new_block<JumpBlock>(*pending_jump_, &loop, loop.open_ifs);
  pending_jump_.reset();

  follow(jump);
  add_edge(jump, jump.is_break() ? *loop.post_footer : *loop.footer);
  ++(jump.is_break() ? loop.break_count : loop.continue_count);
  if (loop.open_ifs > 0 && unit_->option_enabled(Option::LOWER_BREAKS_AND_CONTINUES)) {
    (jump.is_break() ? record_->loop_break_blocks : record_->loop_continue_blocks).push_back(&jump);
  }
}

void FlowBuilder::jump_to_label(Opcode opcode, int label) {
  IrInstruction& jump = code_->place(unit_->new_instruction(opcode));
  jump.immediate = label;
  record_->pending_jumps.push_back(&jump);
}

void FlowBuilder::end_inlined_call(int label) { continue_behind(unit_->new_block<InlineFuncEndBlock>(label)); }

// Made at first mention, by a call or by the definition, so a call may come before the body.
SubrEntryBlock& FlowBuilder::subroutine(int label) {
  if (SubrEntryBlock* const* known = subroutines_by_label_.find(label)) return **known;
  SubrEntryBlock& entry = *unit_->subroutine_entries.push_back(&unit_->new_block<SubrEntryBlock>(label));
  subroutines_by_label_.insert(label, &entry);
  return entry;
}

void FlowBuilder::call(int label) {
  SubrEntryBlock& callee = subroutine(label);
  auto& call = unit_->new_block<CallBlock>(&callee);
  callee.call_sites.push_back(&call);
  if (IfHeaderBlock* enclosing = innermost_if()) enclosing->flat_arms = false;
  continue_behind(call);
}

// Subroutines hang in a chain behind EXIT, so that walks from ENTRY reach them.
void FlowBuilder::open_subroutine(int label) {
  subroutine_ = &subroutine(label);
  require(!in_function_ && !subroutine_->exit);
  in_function_ = true;
  continue_behind(*subroutine_);
}

void FlowBuilder::close_function() {
  if (!in_function_) return;
  require(ifs_.empty() && loops_.empty());
  in_function_ = false;
  // The main program ends in EXIT, and last_ moves there so that the next subroutine follows it.
  if (subroutine_) {
    subroutine_->exit = &unit_->new_block<SubrExitBlock>(subroutine_);
    follow(*subroutine_->exit);
  } else {
    add_edge(*last_, unit_->exit());
    last_ = &unit_->exit();
  }
}

// exit is set only by close_function, so a label that is called but has no body, or a body left
// open, fails here.
void FlowBuilder::finish() {
  if (!subroutine_) close_function();
  require(all_of(unit_->subroutine_entries, [](const SubrEntryBlock* entry) { return entry->exit != nullptr; }));
}

}  // namespace tessu::compiler
