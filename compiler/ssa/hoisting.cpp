#include "compiler/ssa/hoisting.h"

#include <algorithm>

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

Opcode kill_opcode(CompareKind kind) {
  switch (kind) {
    case CompareKind::EQUAL: return Opcode::KILL_EQUAL;
    case CompareKind::NOT_EQUAL: return Opcode::KILL_NOT_EQUAL;
    case CompareKind::GREATER: return Opcode::KILL_GREATER;
    case CompareKind::GREATER_EQUAL: return Opcode::KILL_GREATER_EQUAL;
    case CompareKind::INT_EQUAL: return Opcode::INT_KILL_EQUAL;
    case CompareKind::INT_NOT_EQUAL: return Opcode::INT_KILL_NOT_EQUAL;
    default: return Opcode::NONE;
  }
}

bool always_kills(const IrInstruction& kill) {
  if (!kill.is(Opcode::INT_KILL_NOT_EQUAL) || !writes_kn_register(kill) || kill.written_lanes().empty()) return false;
  const std::optional<LiteralKey> a = source_common_constant(kill.source(1), kill.source(1).swizzle.used_lanes());
  const std::optional<LiteralKey> b = source_common_constant(kill.source(2), kill.source(2).swizzle.used_lanes());
  return a && b && a->bits != b->bits;
}

// The block lies in no inner loop, and no jump leaves the arm before it.
bool runs_whenever_arm_does(const Block& block, const Block& arm) {
  for (const Block* before = &arm; before != &block; before = before->next()) {
    if (!before || before->is_jump()) return false;
  }
  return block.level == arm.level;
}

void hoist_kill(IrInstruction& kill) {
  const auto [header, in_then_arm] = find_enclosing_if(*kill.block());
  if (!header || !header->branch->is(Opcode::BRANCH) || !header->predecessor()->is_simple()) return;
  if (!runs_whenever_arm_does(*kill.block(), *header->successor(in_then_arm ? 0 : 1))) return;

  const IrOperand condition = header->branch->source(1);
  const CompareKind kind = compare_kind(*header->branch);
  const Opcode opcode = kill_opcode(in_then_arm ? kind : inverse(kind));
  if (opcode == Opcode::NONE || !condition.swizzle.is_replicated()) return;

  kill.remove_merge_source();
  kill.rebuild(opcode, {condition.with_swizzle(condition.swizzle.filled_with_first()), float_literal(kill.unit(), 0)});
  header->predecessor()->append(kill);
  header->predecessor()->flags.set(BlockFlag::WRITES_KN);
  kill.unit().compiler().retry.hoisted = true;
}

bool is_movable(const IrInstruction& instruction) {
  return writes_temp_register(instruction) && instruction.total_sources() > 0 &&
         !instruction.is(Opcode::PHI, Opcode::SUBR_COPY) && !instruction.is_root() &&
         !instruction.has(InstructionFlag::KEPT) && !instruction.has(InstructionFlag::FIXED_DESTINATION) &&
         !uses_loop_index_register(instruction);
}

// The dominators of the block being looked at, by depth, so that a walk up them becomes a look-up. The chain is
// rebuilt only below the dominator that it shares with the chain before it: in the block list, the next block is
// mostly a child of the last.
class DominatorChain {
 public:
  explicit DominatorChain(Arena& arena) : blocks_(arena), plain_depths_(arena), barrier_depths_(arena), fresh_(arena) {}

  void reach(Block& block) {
    Block* above = &block;
    for (; above && !holds(*above); above = above->immediate_dominator) fresh_.push_back(above);
    const int kept = above ? above->dominator_depth + 1 : 0;
    blocks_.resize(kept);
    while (!plain_depths_.empty() && plain_depths_.back() >= kept) plain_depths_.take_last();
    while (!barrier_depths_.empty() && barrier_depths_.back() >= kept) barrier_depths_.take_last();
    while (!fresh_.empty()) push(*fresh_.take_last());
  }

  bool holds(const Block& block) const { return blocks_.get(block.dominator_depth) == &block; }
  Block& at(int depth) const { return *blocks_[depth]; }
  // Of the nearest call or subroutine entry up the chain; NOWHERE when there is none.
  int deepest_barrier() const { return barrier_depths_.empty() ? NOWHERE : barrier_depths_.back(); }
  // The highest plain block no higher than the depth; null when there is none.
  Block* highest_plain_block_from(int depth) const {
    const int* const found = std::lower_bound(plain_depths_.begin(), plain_depths_.end(), depth);
    return found == plain_depths_.end() ? nullptr : blocks_[*found];
  }

  static constexpr int NOWHERE = -1;

 private:
  void push(Block& block) {
    assert(block.dominator_depth == blocks_.size());
    if (block.is_simple() || block.is_entry()) plain_depths_.push_back(blocks_.size());
    if (block.is_call_block() || block.is_subroutine_entry()) barrier_depths_.push_back(blocks_.size());
    blocks_.push_back(&block);
  }

  PtrVector<Block> blocks_;
  Vector<int> plain_depths_;    // of the simple blocks and the entry, from the top
  Vector<int> barrier_depths_;  // of the calls and the subroutine entries, from the top
  PtrVector<Block> fresh_;
};

// The loop whose header or exit holds the phi, if the phi is where the loop carries a value round or out.
const LoopHeaderBlock* loop_of_phi(const IrInstruction& phi) {
  const Block& block = *phi.block();
  if (const LoopHeaderBlock* loop = block.as<LoopHeaderBlock>()) return loop;
  const LoopFooterBlock* const footer = block.as<LoopFooterBlock>();
  return footer && footer->header->post_footer == footer ? footer->header : nullptr;
}

// A value that a loop carries round or out would have to stay in a register of its own for the whole loop.
bool feeds_phi_of_loop_from(const IrInstruction& instruction, const DominatorChain& chain, int depth) {
  return any_of(instruction.users(), [&](const IrInstruction* user) {
    const LoopHeaderBlock* const loop = user->is_phi() ? loop_of_phi(*user) : nullptr;
    return loop && chain.holds(*loop) && loop->dominator_depth >= depth;
  });
}

int deepest_producer(const IrInstruction& instruction, const DominatorChain& chain) {
  int deepest = DominatorChain::NOWHERE;
  for (const IrOperand& source : instruction.all_sources()) {
    const Block* const block = source.producer ? source.producer->block() : nullptr;
    if (block && chain.holds(*block)) deepest = max(deepest, block->dominator_depth);
  }
  return deepest;
}

// The highest plain block up the dominators that has all the sources, without passing a call or leaving a subroutine.
// Going up, a call ends the way before itself; a subroutine's entry, or a block that holds a source, after itself,
// though no loop there counts.
Block& earliest_block(const IrInstruction& instruction, const DominatorChain& chain) {
  const int barrier = chain.deepest_barrier();
  const int producer = deepest_producer(instruction, chain);
  const bool before_call =
      barrier >= producer && barrier != DominatorChain::NOWHERE && chain.at(barrier).is_call_block();
  const int end = max(barrier, producer);
  const int highest = before_call ? end + 1 : max(end, 0);
  if (feeds_phi_of_loop_from(instruction, chain, end + 1)) return *instruction.block();
  Block* const plain = chain.highest_plain_block_from(highest);
  return plain ? *plain : *instruction.block();
}

void hoist(IrInstruction& instruction, DominatorChain& chain) {
  chain.reach(*instruction.block());
  Block& target = earliest_block(instruction, chain);
  if (target.weight >= instruction.block()->weight) return;
  target.append(instruction);
  ++target.unit().statistics.hoisted_instructions;
  target.unit().compiler().retry.hoisted = true;
  if (is_memory_or_fetch(instruction)) target.flags.set(BlockFlag::HAS_FETCH);
}

}  // namespace

// The block list has every block after its dominators, so a producer has moved by the time its readers are looked at.
void hoist_by_weight(ShaderUnit& unit) {
  DominatorChain chain(unit.scratch());
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    if (always_kills(instruction)) {
      hoist_kill(instruction);
    } else if (is_movable(instruction)) {
      hoist(instruction, chain);
    }
  });
}

}  // namespace tessu::compiler
