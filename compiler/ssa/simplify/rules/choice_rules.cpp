// Compares and selects whose outcome follows from the signs of their sources, or from their being the same.
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/ssa/simplify/rules/rule.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

// Any float may be a NaN, which is not even equal to itself.
bool must_compare(const Subject& s) { return s.is_strict() && !compares_integers(s.instruction); }

// |x| >= 0 is true,  and so on, lane by lane
Rewrite compare_by_sign(Subject& s, Lanes lanes) {
  if (must_compare(s)) return {};
  ChannelValues results{};
  for (int lane : lanes) {
    const std::optional<bool> holds =
        decide_compare(source_sign_class(s, 1, lane), compare_kind(s.instruction), source_sign_class(s, 2, lane));
    if (!holds) return {};
    results[lane] = apply_result_modifiers(s.instruction, compare_result_constant(s.instruction.opcode(), *holds));
  }
  const std::optional<ConstantMove> result = s.find_constant(results, lanes);
  return result ? Rewrite::value(result->value, result->output_scale) : Rewrite();
}

// x ? x  =  0 ? 0
Rewrite compare_with_self(Subject& s, Lanes lanes) {
  if (must_compare(s) || !s.are_equal(1, 2, lanes)) return {};
  const std::optional<uint32_t> result = fold_component(s.instruction.opcode(), 0, 0);
  const LiteralKind kind = s.instruction.info().is_float_compare() ? LiteralKind::FLOAT : LiteralKind::INTEGER;
  return result ? Rewrite::constant({kind, *result}) : Rewrite();
}

// |x| >= 0 ? a : b  =  a,  and so on
Rewrite select_by_sign(Subject& s, Lanes lanes) {
  const auto outcome = [&](int lane) {
    return decide_compare(source_sign_class(s, 1, lane), compare_kind(s.instruction), SignClass::ZERO);
  };
  const std::optional<bool> holds = outcome(lanes.first());
  if (!holds || !all_of(lanes, [&](int lane) { return outcome(lane) == holds; })) return {};
  return Rewrite::move(s.operand(*holds ? 2 : 3));
}

// c ? x : x  =  x
Rewrite select_of_same(Subject& s, Lanes lanes) {
  return s.are_equal(2, 3, lanes) ? Rewrite::move(s.operand(2)) : Rewrite();
}

// x >= 0 ? x : -x  =  -x >= 0 ? -x : x  =  |x|,   -x >= 0 ? x : -x  =  -|x|;  likewise with >
Rewrite select_of_opposites(Subject& s, Lanes lanes) {
  const IrOperand condition = s.operand(1), chosen = s.operand(2);
  if (!s.target().traits.allows_compare_folding || compare_kind(s.instruction) == CompareKind::EQUAL) return {};
  if (condition.absolute || chosen.absolute || !s.are_opposite(2, 3, lanes) || !s.hold_same(1, 2, lanes)) return {};
  if (chosen.negate && !condition.negate) return {};
  return Rewrite::move(chosen.abs().negated_if(condition.negate != chosen.negate));
}

constexpr Rule COMPARE_RULES[] = {
    {compare_by_sign, Reach::WHOLE},
    {compare_with_self, Reach::NOTES},
};

constexpr Rule SELECT_RULES[] = {
    {select_by_sign, Reach::MAY_SPLIT},
    {select_of_same, Reach::NOTES},
    {select_of_opposites, Reach::WHOLE},
};

}  // namespace

Rules choice_rules(const OpcodeInfo& info) {
  if (info.is_float_compare() || info.is_integer_compare()) return rules_of(COMPARE_RULES);
  const bool selects = info.has(OpcodeInfo::CONDITIONAL_SELECT) && info.compare_kind != CompareKind::NONE;
  return selects ? rules_of(SELECT_RULES) : Rules();
}

}  // namespace tessu::compiler
