#include "compiler/opt/jumps/jump_lowering.h"

#include "compiler/core/flow/new_regions.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/registers/code_builder.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

// The code that follows a block at its own level, whole regions included.
struct Segment {
  Block* last;
  Block* end;  // the footer, jump or target that comes next
  bool is_empty;
};

Segment find_segment_after(Block& start, const Block& target) {
  Segment segment{&start, start.successor(), true};
  while (segment.end && segment.end != &target && !segment.end->is_jump() && !segment.end->is_region_footer()) {
    segment.is_empty &= segment.end->is_simple() && segment.end->is_empty();
    segment.last = segment.end->is_region_header() ? &closing_footer_of(*segment.end) : segment.end;
    segment.end = segment.last->successor();
  }
  if (!segment.end) start.unit().abort(ErrorCode::MALFORMED_PROGRAM);
  return segment;
}

// Where control arrives from the end of a segment.
Block& landing_of(Block& end) { return end.is_jump() ? *end.successor() : end; }

// Where a raised flag takes it from there.
Block& way_out_of(Block& landing, const Block& target) {
  return landing.is_loop_footer() && &landing != &target ? closing_footer_of(header_of(landing)) : landing;
}

// The header of the last region that is left on the way to the target; the start itself when none is.
// Null when the way ends in a break or a continue that would overshoot the target: no guard encloses those.
Block* find_outermost_region_left(Block& start, const Block& target) {
  Block* outermost = &start;
  for (Block* block = &start; block != &target;) {
    Block& end = *find_segment_after(*block, target).end;
    block = &way_out_of(landing_of(end), target);
    if (block == &target) break;
    if (end.is_jump() && block->level < target.level) return nullptr;
    outermost = &header_of(*block);
  }
  return outermost;
}

Block& plain_block_before(Block& header) {
  Block& before = *header.prev();
  return before.is_simple() ? before : insert_plain_block_after(before);
}

// The end of the inlined call with the jump's label, or else of the function. Each inlined call has a label of its own
// and encloses the jump, so the regions that open after the jump close before the end, and are stepped over whole.
Block& find_label(const IrInstruction& jump) {
  Block* block = jump.block();
  for (; !block->is_exit() && !block->is_subroutine_exit(); block = block->next()) {
    const InlineFuncEndBlock* const end = block->as<InlineFuncEndBlock>();
    if (end && end->label == jump.immediate) break;
    if (block != jump.block() && block->is_region_header()) block = &closing_footer_of(*block);
  }
  return *block;
}

Block& find_end_of_chain(const IrInstruction& jump) {
  IfHeaderBlock* header = find_enclosing_if(*jump.block()).header;
  while (header && !header->chained) header = find_enclosing_if(*header).header;
  if (!header) jump.unit().abort(ErrorCode::UNSUPPORTED);
  return *header->footer;
}

// A plain block takes the jump's place, and falls into the footer of the if.
Block& replace_jump_block(JumpBlock& jump) {
  const EnclosingIf around = find_enclosing_if(jump);
  Block& footer = *around.header->footer;
  Block& plain = insert_plain_block_after(*jump.predecessor());
  remove_edge(plain, jump);
  remove_edge(jump, *jump.successor());
  plain.successors.push_back(&footer);
  footer.predecessors.insert_at(around.in_then_arm ? 0 : footer.predecessors.size(), &plain);

  --(jump.is_break() ? jump.loop->break_count : jump.loop->continue_count);
  jump.erase();
  return plain;
}

IrOperand flag_value(Register& flag) { return {flag, Swizzle::replicate(X)}; }

// Takes the then arm while the flag is down.
IrInstruction& new_flag_test(ShaderUnit& unit, Register& flag) {
  if (!unit.target().has(TargetFlag::TWO_SOURCE_BRANCHES))
    return new_bound_instruction(unit, Opcode::BRANCH, {}, {flag_value(flag)});
  return new_bound_instruction(unit, Opcode::BRANCH_COMPARE, {}, {flag_value(flag), float_literal(unit, 0)});
}

}  // namespace

template <typename Jump>
void JumpLowering::lower_all(PtrVector<Jump>& jumps) {
  if (jumps.empty()) return;
  zero_ = &create_constant(0);
  one_ = &create_constant(1);
  while (!jumps.empty()) lower(*jumps.take_last());
  split_region_edges(unit_.entry(), *unit_.blocks().last());
}

void JumpLowering::lower_jump_instructions(PtrVector<IrInstruction>& jumps) { lower_all(jumps); }
void JumpLowering::lower_break_blocks(PtrVector<JumpBlock>& breaks) { lower_all(breaks); }
void JumpLowering::lower_continue_blocks(PtrVector<JumpBlock>& continues) { lower_all(continues); }

void JumpLowering::lower(IrInstruction& jump) {
  Block& block = *jump.block();
  const Block& target = jump.is(Opcode::JUMP_OUT_OF_IFS) ? find_end_of_chain(jump) : find_label(jump);
  Block* const outermost = find_outermost_region_left(block, target);
  if (!outermost) unit_.abort(ErrorCode::UNSUPPORTED);
  jump.erase();

  Register& flag = create_flag_register(outermost == &block ? block : plain_block_before(*outermost));
  raise_flag(flag, block);
  guard_following_code(block, target, flag);
}

void JumpLowering::lower(JumpBlock& jump) {
  IfHeaderBlock* const around = find_enclosing_region_header(jump)->as<IfHeaderBlock>();
  const Block& target = *jump.successor();
  if (!around || !find_outermost_region_left(*around->footer, target)) return;

  // The flag of a continue holds for one pass.
  LoopHeaderBlock& loop = *jump.loop;
  Register& flag = create_flag_register(jump.is_break() ? plain_block_before(loop) : *loop.successor());
  raise_flag(flag, replace_jump_block(jump));
  guard_following_code(*around->footer, target, flag);
}

Register& JumpLowering::create_constant(float value) {
  Register& constant = unit_.registers.new_temporary();
  CodeBuilder(unit_.entry()).move(constant, value);
  return constant;
}

Register& JumpLowering::create_flag_register(Block& block) {
  Register& flag = unit_.registers.new_temporary();
  CodeBuilder(block).move(flag, *zero_);
  return flag;
}

void JumpLowering::raise_flag(Register& flag, Block& block) { CodeBuilder(block).move(flag, *one_); }

void JumpLowering::guard_following_code(Block& start, const Block& target, Register& flag) {
  for (Block* block = &start; block != &target;) {
    const Segment segment = find_segment_after(*block, target);
    if (!segment.is_empty) {
      IrInstruction& test = new_flag_test(unit_, flag);
      enclose_in_if(test, insert_plain_block_after(*block), *segment.last).flags.set(BlockFlag::JUMP_GUARD);
    }
    Block& landing = landing_of(*segment.end);
    block = &way_out_of(landing, target);
    if (block != &landing) add_loop_exit_test(*landing.to<LoopFooterBlock>().header, flag);
  }
}

void JumpLowering::add_loop_exit_test(LoopHeaderBlock& loop, Register& flag) {
  ExitTest& test = exit_tests_.at(loop.id());
  if (test.branch) return merge_loop_exit_flag(test, flag);

  test.branch = &new_flag_test(unit_, flag);
  Block& stay = insert_plain_block_after(insert_plain_block_after(loop));
  IfHeaderBlock& header = enclose_in_if(*test.branch, stay, stay);

  auto& leave = unit_.new_block<JumpBlock>(BlockKind::BREAK, &loop, 1);
  leave.level = header.level;
  unit_.insert_block_after(*header.else_block, leave);
  header.else_block->redirect_successor(*header.footer, leave);
  add_edge(leave, *loop.post_footer);
  ++loop.break_count;
}

void JumpLowering::merge_loop_exit_flag(ExitTest& test, Register& flag) {
  Block& before = *test.branch->block()->predecessor();
  if (!test.sum_of_flags) {
    test.sum_of_flags = &unit_.registers.new_temporary();
    CodeBuilder(before).emit(Opcode::MOVE, *test.sum_of_flags, {test.branch->source(1)});
    redirect_source(*test.branch, 1, *test.sum_of_flags);
  }
  CodeBuilder(before).emit(Opcode::ADD, *test.sum_of_flags, {*test.sum_of_flags, flag_value(flag)});
}

}  // namespace tessu::compiler
