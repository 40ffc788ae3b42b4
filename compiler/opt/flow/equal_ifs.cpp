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

void move_instructions_to_top(Block& from, Block& to) {
  for (IrInstruction& instruction : from.instructions_reversed()) {
    instruction.is_phi() ? to.prepend(instruction) : to.insert_after_phis(instruction);
  }
}

void move_to_top(Block& from, Block& to) {
  inherit_content_flags(to, from);
  move_instructions_to_top(from, to);
}

// The arms of a run of ifs that join one into the next. Each merge would move all that the run has gathered into the
// next arm, so the instructions wait and move once, into the last. Nothing in an arm is a user that the merges look at,
// for the footers and the blocks between come after it, and so they see the same wherever it waits.
class ArmRun {
 public:
  explicit ArmRun(ShaderUnit& unit) : arms_(unit.scratch()) {}

  void join(Block& first, Block& second) {
    inherit_content_flags(second, first);
    if (arms_.empty() || arms_.back() != &first) {
      finish();
      arms_.push_back(&first);
    }
    arms_.push_back(&second);
  }

  // Moving each to the top of the last, from the latest back, leaves them in the order that merge by merge would.
  void finish() {
    if (arms_.empty()) return;
    Block& last = *arms_.back();
    for (int i = arms_.size() - 2; i >= 0; --i) move_instructions_to_top(*arms_[i], last);
    arms_.clear();
  }

 private:
  PtrVector<Block> arms_;
};

bool then_arm_comes_first(const IfHeaderBlock& header) { return header.footer->predecessor() == header.then_block; }

void merge(IfHeaderBlock& first, IfHeaderBlock& second, ArmRun& then_arms, ArmRun& else_arms) {
  if (then_arm_comes_first(first) != then_arm_comes_first(second)) {
    for (IrInstruction& phi : first.footer->phis()) phi.swap_sources(1, 2);
  }
  move_to_top(*second.predecessor(), *second.footer->successor());
  move_to_top(*first.footer, *second.footer);
  then_arms.join(*first.then_block, *second.then_block);
  else_arms.join(*first.else_block, *second.else_block);
}

}  // namespace

void merge_equal_ifs(ShaderUnit& unit) {
  ArmRun then_arms(unit);
  ArmRun else_arms(unit);
  for (Block& block : unit.blocks()) {
    IfHeaderBlock* second = block.as<IfHeaderBlock>();
    IfHeaderBlock* first = second ? find_twin(*second) : nullptr;
    if (!first) continue;
    const auto can_wait = [&](const IrInstruction& instruction) { return can_wait_for(instruction, *second); };
    if (all_of(first->footer->instructions(), can_wait) && all_of(second->predecessor()->instructions(), can_wait))
      merge(*first, *second, then_arms, else_arms);
  }
  then_arms.finish();
  else_arms.finish();
}

}  // namespace tessu::compiler
