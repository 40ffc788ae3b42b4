/*
 * Looks up the rules for the opcode and tries them on all lanes at once, then on single lanes. A
 * rule returns a Rewrite, which is carried out on the instruction or, where a lane is not split
 * off, only noted as that lane's value. The search stops once a rewrite has been carried out, as
 * the lanes and operands that later rules would look at are then different.
 */
#include "compiler/ssa/simplify/rules/apply_rules.h"

#include "compiler/core/ir/constants.h"
#include "compiler/ssa/simplify/rules/rule.h"

namespace tessu::compiler {
namespace {

using Form = Rewrite::Form;

Rules rules_for(const OpcodeInfo& info) {
  for (Rules (*family)(Opcode) : {float_rules, dot_product_rules, integer_rules, division_rules}) {
    if (const Rules rules = family(info.opcode); rules.size() > 0) return rules;
  }
  return choice_rules(info);
}

// apply_to_whole calls this even when a rule did not fit, so an empty rewrite must have zero
// doublings.
void carry_out(Subject& s, const Rewrite& rewrite) {
  IrInstruction& instruction = s.instruction;
  // This precedes the switch because the CONSTANT case applies the instruction's result modifiers,
  // this scale among them, to the literal.
  instruction.output_scale = static_cast<int8_t>(instruction.output_scale + rewrite.doublings);
  switch (rewrite.form) {
    case Form::CONSTANT:
      return s.replace_with_value_move(
          s.literal({rewrite.key.kind, apply_result_modifiers(instruction, rewrite.key.bits)}));
    case Form::VALUE: return s.replace_with_value_move(rewrite.a, rewrite.doublings);
    case Form::MOVE: return instruction.rebuild(Opcode::MOVE, {rewrite.a});
    case Form::BINARY: return instruction.rebuild(rewrite.opcode, {rewrite.a, rewrite.b});
    case Form::NONE: return;
  }
}

// Where the rewrite would leave the lane with a value that has a number already.
void note_outcome(Subject& s, const Rewrite& rewrite, int lane) {
  if (rewrite.form == Form::CONSTANT) {
    s.note_constant(lane, apply_result_modifiers(s.instruction, rewrite.key.bits));
  } else if (rewrite.form == Form::MOVE && rewrite.doublings == 0 && !s.instruction.has_result_modifier()) {
    // With a doubling, scale or clamp the lane would not hold what the operand delivers.
    s.note_value(lane, s.number_delivered(rewrite.a, lane));
  }
}

bool apply_to_whole(Subject& s, Rules rules) {
  return any_of(rules, [&](const Rule& rule) {
    const Rewrite rewrite = rule.apply(s, s.lanes());
    carry_out(s, rewrite);
    return static_cast<bool>(rewrite);
  });
}

bool apply_to_channel(Subject& s, Rules rules, int lane) {
  for (const Rule& rule : rules) {
    if (rule.reach == Reach::WHOLE) continue;
    const bool wants_split =
        rule.reach == Reach::ALWAYS_SPLITS || (rule.reach == Reach::MAY_SPLIT && s.splits_channels());
    const bool splits = wants_split && can_split_channels(s.instruction);
    // An ALWAYS_SPLITS rule is passed over when no split is possible, while a MAY_SPLIT rule can
    // still note its outcome.
    if (rule.reach == Reach::ALWAYS_SPLITS && !splits) continue;

    const Rewrite rewrite = rule.apply(s, Lanes::only(lane));
    if (!rewrite) continue;
    if (splits) {
      // The split comes first: carry_out rebuilds the whole instruction, which must by then write
      // this lane alone.
      s.split_off_channel(lane);
      carry_out(s, rewrite);
    } else {
      note_outcome(s, rewrite, lane);
    }
    return splits;
  }
  return false;
}

// -a * -b = a * b
void cancel_double_negation(Subject& s) {
  IrInstruction& product = s.instruction;
  if (!product.is(Opcode::MUL, Opcode::MUL_IEEE, Opcode::MAD, Opcode::MAD_IEEE, Opcode::DOT3, Opcode::DOT4)) return;
  if (!product.source(1).negate || !product.source(2).negate) return;
  product.set_negate(1, false);
  product.set_negate(2, false);
  // The source numbers were taken with the old signs, and the rules read them next.
  s.renumber();
}

// No machine has these: where no rule has done better, what the general expansion has worked out must serve.
bool fall_back_on_expansion(Subject& s) {
  if (!s.instruction.is(Opcode::UINT_DIVIDE, Opcode::UINT_REMAINDER)) return false;
  carry_out(s, Rewrite::move(s.operand(3)));
  return true;
}

}  // namespace

bool apply_rules(Subject& s) {
  const Rules rules = rules_for(s.instruction.info());
  if (rules.size() == 0) return false;

  cancel_double_negation(s);
  if (apply_to_whole(s, rules)) return true;
  // A single lane was already covered by the attempt on the whole.
  if (s.lanes().count() > 1) {
    for (int lane : s.lanes()) {
      if (s.may_rewrite() && !s.is_known(lane) && apply_to_channel(s, rules, lane)) return true;
    }
  }
  return fall_back_on_expansion(s);
}

}  // namespace tessu::compiler
