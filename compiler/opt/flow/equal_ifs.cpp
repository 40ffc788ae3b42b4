#include "compiler/opt/flow/equal_ifs.h"

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

bool test_the_same(const IrInstruction& a, const IrInstruction& b) {
  return a.opcode() == b.opcode() && a.stored_compare == b.stored_compare &&
         all_of(a.source_indices(), [&](int k) { return a.source(k).same_as(b.source(k)); });
}

// The simple if that ends one plain block above this one and has the same branch.
IfHeaderBlock* find_twin(const IfHeaderBlock& second) {
  const Block* between = second.predecessor();
  if (!second.is_simple_if_else() || second.instruction_count() != 1 || !between || !between->is_simple())
    return nullptr;
  const IfFooterBlock* footer = between->predecessor() ? between->predecessor()->as<IfFooterBlock>() : nullptr;
  return footer && footer->header->is_simple_if_else() && test_the_same(*footer->header->branch, *second.branch)
             ? footer->header
             : nullptr;
}

// An effect must keep its place among the effects of the arms, and memory may change there.
bool can_wait_for(const IrInstruction& instruction, const IfHeaderBlock& second) {
  if (has_effect(instruction) || is_indexed_read(instruction) || is_lds_operation(instruction)) return false;
  const Block& after = *second.footer->successor();
  return all_of(instruction.users(), [&](const IrInstruction* user) {
    return user->block() == second.predecessor() || dominates(after, *user->block());
  });
}

void move_to_top(Block& from, Block& to) {
  inherit_content_flags(to, from);
  for (IrInstruction& instruction : from.instructions_reversed()) {
    instruction.is_phi() ? to.prepend(instruction) : to.insert_after_phis(instruction);
  }
}

bool then_arm_comes_first(const IfHeaderBlock& header) { return header.footer->predecessor() == header.then_block; }

void merge(IfHeaderBlock& first, IfHeaderBlock& second) {
  if (then_arm_comes_first(first) != then_arm_comes_first(second)) {
    for (IrInstruction& phi : first.footer->phis()) phi.swap_sources(1, 2);
  }
  move_to_top(*second.predecessor(), *second.footer->successor());
  move_to_top(*first.footer, *second.footer);
  move_to_top(*first.then_block, *second.then_block);
  move_to_top(*first.else_block, *second.else_block);
}

}  // namespace

void merge_equal_ifs(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) {
    IfHeaderBlock* second = block.as<IfHeaderBlock>();
    IfHeaderBlock* first = second ? find_twin(*second) : nullptr;
    if (!first) continue;
    const auto can_wait = [&](const IrInstruction& instruction) { return can_wait_for(instruction, *second); };
    if (all_of(first->footer->instructions(), can_wait) && all_of(second->predecessor()->instructions(), can_wait))
      merge(*first, *second);
  }
}

}  // namespace tessu::compiler
