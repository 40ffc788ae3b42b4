#include "compiler/opt/loops/hardware_loops.h"

#include "compiler/core/flow/dead_blocks.h"
#include "compiler/core/flow/dominators.h"
#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/combine/walks/compare_select.h"
#include "compiler/opt/liveness/dead_code.h"
#include "compiler/opt/loops/induction.h"

namespace tessu::compiler {
namespace {

// The counts by which a program says "as long as it takes".
constexpr int OPEN_COUNTS[] = {0xff, 0xffff};

// How often an open loop runs when nothing breaks it; nothing for any other loop.
std::optional<int> find_loop_control(const LoopHeaderBlock& loop) {
  if (loop.predecessors.size() != 2 || loop.break_count != 1 || loop.continue_count != 0) return std::nullopt;
  if (loop.open_ended) return INT32_MAX;
  const IrInstruction* constant = loop.loop_constant_definition();
  for (int count : OPEN_COUNTS) {
    if (constant && literal_channel_defined(*constant, X) && constant->literal().keys[X] == LiteralKey::of_int(count))
      return count;
  }
  return std::nullopt;
}

bool is_counting_branch(const IrInstruction& branch) {
  const bool tests_a_bit = branch.is(Opcode::BRANCH) && branch.stored_compare == CompareKind::INT_NOT_EQUAL &&
                           branch.producer(1)->is(Opcode::AND);
  return tests_a_bit || branch.unit().target().is_counted_loop_compare(branch);
}

bool only_breaks(const Block& arm) {
  const Block* next = arm.successor();
  return arm.is_simple() && arm.is_empty() && next && next->is_break() && next->is_empty();
}

// The test must come first, so that one plain block is all that runs before it.
std::optional<LoopExit> find_loop_exit(const LoopHeaderBlock& loop) {
  const Block& first = *loop.successor();
  IfHeaderBlock* test = first.is_simple() && first.successor() ? first.successor()->as<IfHeaderBlock>() : nullptr;
  if (!test || test->instruction_count() != 1 || !is_counting_branch(*test->branch)) return std::nullopt;
  // That block will run once more behind the loop, where there is no loop index.
  if (any_of(first.instructions(), uses_loop_index_register)) return std::nullopt;
  if (only_breaks(*test->then_block)) return LoopExit{test, true};
  if (only_breaks(*test->else_block)) return LoopExit{test, false};
  return std::nullopt;
}

void give_count(LoopHeaderBlock& loop, const CountedLoopInfo& info, int register_number) {
  ShaderUnit& unit = loop.unit();
  IrInstruction& constant =
      unit.new_instruction(Opcode::LITERAL_DEF, Destination(RegisterFile::KI, register_number), {});
  if (loop.open_ended) {
    loop.open_ended = false;
    loop.is_rep = true;
    loop.start = info.start;
    loop.step = info.step;
    loop.control->change_opcode(Opcode::LOOP_CONTROL);
  } else {
    // The index goes on as before.
    constant.edit_literal() = loop.loop_constant_definition()->literal();
  }

  constant.edit_literal().define(X,
                                 info.params ? LiteralKey{LiteralKind::LOOP_PARAMS} : LiteralKey::of_int(info.count));
  if (info.params) constant.edit_literal().loop_params = &unit.arena().make<LoopParams>(*info.params);
  unit.entry().add_declaration(constant);
  loop.control->set_producer(1, &constant);
}

// The loop will now end at its header, so the part of the last pass that led up to the break is made up for behind it.
void repeat_last_pass_behind(const LoopHeaderBlock& loop, const LoopExit& exit) {
  const Block& first = *loop.successor();
  Block& behind = *loop.successor(1);
  HashMap<IrInstruction*> twins(loop.unit().scratch());
  const auto twin_of = [&](IrInstruction* value) {
    IrInstruction** twin = value ? twins.find(value->id()) : nullptr;
    return twin ? *twin : value;
  };

  inherit_content_flags(behind, first);
  for (const IrInstruction& instruction : first.instructions()) {
    IrInstruction& twin = behind.append(instruction.clone());
    for (int k : twin.all_source_indices()) twin.set_producer(k, twin_of(twin.producer(k)));
    twins.insert(instruction.id(), &twin);
  }

  const PtrVector<Block>& edges = loop.post_footer->predecessors;
  for (IrInstruction& phi : loop.post_footer->phis()) {
    phi.set_producer(edges.index_of(&behind) + 1, twin_of(phi.producer(edges.index_of(&exit.jump()) + 1)));
  }
}

// With the break gone, one edge is left.
void replace_phis_by_copies(Block& join) {
  for (IrInstruction& phi : join.instructions_reversed()) {
    if (!phi.is_phi() || !writes_temp_register(phi)) continue;
    phi.rebuild(Opcode::MOVE, {phi.source(1).with_swizzle(Swizzle::identity_on(phi.written_lanes()))});
    join.successor()->prepend(phi);
  }
}

bool form_hardware_loop(LoopHeaderBlock& loop) {
  const std::optional<int> most_passes = find_loop_control(loop);
  const std::optional<LoopExit> exit = most_passes ? find_loop_exit(loop) : std::nullopt;
  // What stands behind the loop already was meant for the passes running out, which the break now forestalls.
  if (!exit || !all_of(loop.successor(1)->instructions(), [](const IrInstruction& i) { return !has_effect(i); }))
    return false;

  // A limit is recognised only in a plain compare.
  for (IrInstruction& instruction : loop.successor()->instructions()) rewrite_compare_select(instruction);

  for (const IrInstruction& phi : loop.phis()) {
    const std::optional<CountedLoopInfo> info = analyse_induction(phi, *exit, *most_passes);
    if (!info) continue;
    const std::optional<int> number = loop.unit().target().try_allocate_hardware_register(RegisterFile::KI);
    if (!number) return false;

    give_count(loop, *info, *number);
    ++loop.unit().statistics.hardware_loops;
    loop.unit().statistics.counted_at_run_time += info->params.has_value();
    repeat_last_pass_behind(loop, *exit);
    fold_constant_if_region(*exit->test, !exit->in_then_arm);
    replace_phis_by_copies(*loop.post_footer);
    return true;
  }
  return false;
}

}  // namespace

bool form_hardware_loops(ShaderUnit& unit) {
  bool changed = false;
  for (Block& block : unit.blocks()) {
    if (block.is_loop_header()) changed |= form_hardware_loop(block.to<LoopHeaderBlock>());
  }
  if (!changed) return false;
  eliminate_dead_code(unit);
  split_region_edges(unit);
  compute_dominators(unit);
  return true;
}

}  // namespace tessu::compiler
