/*
 * Drives one instruction through a fixed sequence: preparations on its operands, a loop that folds
 * or rewrites the operation itself, and finishing touches on whatever the loop has left. The steps
 * share one Subject, and the key is renumbered after each step that reports a change, so that the
 * next one asks its questions of current numbers. Recording the classes is a separate entry, for
 * it needs the final numbers of the result.
 */
#include "compiler/ssa/simplify/simplifier.h"

#include "compiler/ssa/simplify/operands/constant_sources.h"
#include "compiler/ssa/simplify/operands/encodable_constants.h"
#include "compiler/ssa/simplify/operands/forwarding.h"
#include "compiler/ssa/simplify/operands/swizzles.h"
#include "compiler/ssa/simplify/rules/apply_rules.h"
#include "compiler/ssa/simplify/rules/branches.h"
#include "compiler/ssa/simplify/rules/channel_folding.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

// Answers whether it has changed the instruction.
using Step = bool (*)(Subject&);

// In case two rules should undo each other.
constexpr int MAX_ROUNDS = 16;

constexpr Step PREPARATIONS[] = {
    fold_constant_indices,        forward_stored_values,     drop_decided_kill_lanes,
    canonicalise_source_swizzles, fold_zero_channel_variant,
};

constexpr Step FINISHING_TOUCHES[] = {
    straighten_move_swizzle, drop_needless_saturate, substitute_encodable_constants,
    fold_exported_constants, substitute_literals,    drop_needless_modifiers,
};

bool take(Subject& s, Step step) {
  const bool changed = step(s);
  if (changed) s.renumber();
  return changed;
}

// What writes the hardware directly, as the address of a memory export does, must stay the operation that it is.
bool may_change_operation(const Subject& s) {
  return s.instruction.has_destination && !s.instruction.has(InstructionFlag::FIXED_WRITE) && !s.lanes().empty();
}

void simplify_operation(Subject& s) {
  if (s.instruction.is(Opcode::BRANCH, Opcode::BRANCH_COMPARE)) {
    take(s, simplify_branch);
    return;
  }
  // A round makes at most one change: apply_rules is asked only when no channel could be folded,
  // and the first round in which neither does anything ends the loop. The condition is tested
  // again each time, since the last change may have altered the instruction.
  for (int round = 0; round < MAX_ROUNDS && may_change_operation(s); ++round) {
    if (!take(s, fold_instruction_channels) && !take(s, apply_rules)) return;
  }
}

}  // namespace

void run_value_simplifier(ValueNumbering& numbering, ValueState& state) {
  Subject s(numbering, state);
  if (s.instruction.source_count() == 0) return;
  for (Step step : PREPARATIONS) take(s, step);
  simplify_operation(s);
  for (Step step : FINISHING_TOUCHES) take(s, step);
}

void record_value_classes(ValueNumbering& numbering, ValueState& state) { classify_result(Subject(numbering, state)); }

}  // namespace tessu::compiler
