#include "compiler/backend/regalloc/coalescing.h"

#include "compiler/backend/regalloc/values/interference.h"
#include "compiler/core/flow/block_order.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

void split_fixed_partial_write(IrInstruction& write, Lanes kept) {
  const IssueGroup group = issue_group_of(write);
  IrInstruction& move =
      write.unit().new_instruction(Opcode::MOVE, kept, {{*write.merge_producer(), Swizzle::identity_on(kept)}});
  move.number_by_id(write.dest.file == RegisterFile::RT ? RegisterFile::RT : RegisterFile::R);
  move.flags.set(Flag::KEEP_MOVE);
  move.flags.set(Flag::CLAUSE_BOUNDARY,
                 any_of(group, [](const IrInstruction& member) { return member.has(Flag::CLAUSE_BOUNDARY); }));
  insert_before(*group.first, move);
  write.set_merge_source(move);
}

class Coalescer {
 public:
  explicit Coalescer(AllocatorState& state)
      : state_(state), counters_(state.unit.counters), limits_(state.unit.compiler().limits) {}

  // Answers whether anything changed.
  bool run_round(const PtrVector<Block>& order) {
    changed_ = false;
    for (const Block* block : order) {
      for (const IrInstruction& instruction : block->instructions()) {
        if (state_.value_of(&instruction) == NO_VALUE || state_.is_removed(instruction)) continue;
        if (instruction.is_partial_write()) {
          coalesce_partial_write(instruction);
        } else if (is_plain_move(instruction) && !instruction.has(Flag::KEEP_MOVE)) {
          coalesce_copy(instruction);
        }
      }
    }
    ++counters_.copy_passes;
    return changed_;
  }

 private:
  void coalesce_partial_write(const IrInstruction& write) {
    const int value = state_.value_of(&write);
    const int earlier = state_.value_of(write.merge_producer());
    if (earlier == NO_VALUE || earlier == value || !can_merge(value, earlier)) return;
    state_.merge(value, earlier);
    changed_ = true;
  }

  void coalesce_copy(const IrInstruction& copy) {
    const int value = state_.value_of(&copy);
    const int source = state_.value_of(copy.producer(1));
    if (source == NO_VALUE) return;

    if (may_remove(copy) && (value == source || can_merge(value, source))) {
      state_.merge(value, source);
      state_.remove_copy(copy);
      ++counters_.removed_copies;
      changed_ = true;
    } else if (!state_.is_fixed(value) && same_class(value, source)) {
      state_.nodes[value].partners.push_unique(source);
    }
  }

  bool may_remove(const IrInstruction& copy) const {
    return limits_.copy_pass_limit >= 1 && counters_.removed_copies < limits_.removed_copy_limit &&
           !feeds_previous_scalar(copy);
  }

  bool can_merge(int a, int b) const {
    return same_class(a, b) && !state_.graph.interferes(a, b) && !is_set_aside(min(a, b)) &&
           !(is_placed(a) && is_placed(b)) && (!state_.is_retry || briggs_test(a, b));
  }

  bool same_class(int a, int b) const { return state_.nodes[a].register_class == state_.nodes[b].register_class; }

  // Such a register is also written through an index, of which liveness knows nothing.
  bool is_set_aside(int value) const {
    return state_.is_fixed(value) && !state_.unit.physical.is_allocatable(state_.nodes[value].value_register);
  }

  bool is_placed(int value) const { return state_.is_fixed(value) || state_.nodes[value].in_group; }

  // Once registers have run out, a merge must leave a node that is sure to find one.
  bool briggs_test(int a, int b) const {
    return state_.graph.degree(a) + state_.graph.degree(b) < state_.unit.target().registers.general_register_count;
  }

  AllocatorState& state_;
  RewriteCounters& counters_;
  const CompilerLimits& limits_;
  bool changed_ = false;
};

// The wait for earlier fetches passes to the rest of the copy's group, or else to whatever is encoded next.
void hand_on_clause_mark(IrInstruction& copy) {
  Block& block = *copy.block();
  for (IrInstruction* heir = issue_group_of(copy).first; heir != &block.end_marker(); heir = heir->next()) {
    if (heir != &copy && !heir->has(Flag::NOT_ENCODED)) return heir->flags.set(Flag::CLAUSE_BOUNDARY);
  }
  if (const CallBlock* call = block.as<CallBlock>()) call->callee->flags.set(BlockFlag::BEGINS_CLAUSE);
  for (Block* next : block.successors) next->flags.set(BlockFlag::BEGINS_CLAUSE);
}

}  // namespace

void split_fixed_partial_writes(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& write) {
    const IrInstruction* const earlier = write.merge_producer();
    if (!earlier || !writes_fixed_temporary(*earlier) || !writes_fixed_temporary(write)) return;
    if (earlier->dest.number == write.dest.number || is_local_source(write, write.total_sources())) return;
    if (const Lanes kept = kept_channels(write); !kept.empty()) split_fixed_partial_write(write, kept);
  });
}

void coalesce_copies(AllocatorState& state, const Liveness& liveness) {
  ShaderUnit& unit = state.unit;
  const PtrVector<Block> order = sort_blocks_by_weight(unit);
  Coalescer coalescer(state);

  build_interference_graph(state, liveness);
  while (coalescer.run_round(order)) {
    build_interference_graph(state, liveness);
    if (unit.counters.copy_passes >= unit.compiler().limits.copy_pass_limit) return;
  }
}

void erase_removed_copies(const AllocatorState& state) {
  for_each_instruction(state.unit, [&](IrInstruction& copy) {
    if (!state.is_removed(copy)) return;
    if (copy.has(Flag::CLAUSE_BOUNDARY)) hand_on_clause_mark(copy);
    copy.replace_all_uses_with(*copy.producer(1));
    copy.erase();
  });
}

}  // namespace tessu::compiler
