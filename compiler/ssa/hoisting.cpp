#include "compiler/ssa/hoisting.h"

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
}

bool is_movable(const IrInstruction& instruction) {
  return writes_temp_register(instruction) && instruction.total_sources() > 0 &&
         !instruction.is(Opcode::PHI, Opcode::SUBR_COPY) && !instruction.is_root() &&
         !instruction.has(InstructionFlag::KEPT) && !instruction.has(InstructionFlag::FIXED_DESTINATION) &&
         !uses_loop_index_register(instruction);
}

// A value that a loop carries round or out would have to stay in a register of its own for the whole loop.
bool feeds_phi_of(const IrInstruction& instruction, const LoopHeaderBlock& loop) {
  return any_of(instruction.users(), [&](const IrInstruction* user) {
    return user->is_phi() && (user->block() == &loop || user->block() == loop.post_footer);
  });
}

bool holds_producer_of(const Block& block, const IrInstruction& instruction) {
  return any_of(instruction.all_sources(),
                [&](const IrOperand& source) { return source.producer && source.producer->block() == &block; });
}

// The highest plain block up the dominators that has all the sources, without passing a call or leaving a subroutine.
Block& earliest_block(const IrInstruction& instruction) {
  Block* earliest = instruction.block();
  for (Block* block = earliest; block && !block->is_call_block(); block = block->immediate_dominator) {
    if (block->is_simple() || block->is_entry()) earliest = block;
    if (block->is_subroutine_entry() || holds_producer_of(*block, instruction)) break;
    const LoopHeaderBlock* const loop = block->as<LoopHeaderBlock>();
    if (loop && feeds_phi_of(instruction, *loop)) return *instruction.block();
  }
  return *earliest;
}

void hoist(IrInstruction& instruction) {
  Block& target = earliest_block(instruction);
  if (target.weight >= instruction.block()->weight) return;
  target.append(instruction);
  ++target.unit().statistics.hoisted_instructions;
  if (is_memory_or_fetch(instruction)) target.flags.set(BlockFlag::HAS_FETCH);
}

}  // namespace

// The block list has every block after its dominators, so a producer has moved by the time its readers are looked at.
void hoist_by_weight(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (always_kills(instruction)) {
      hoist_kill(instruction);
    } else if (is_movable(instruction)) {
      hoist(instruction);
    }
  });
}

}  // namespace tessu::compiler
