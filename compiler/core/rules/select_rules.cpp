/*
 * Simplifies minimum, maximum and select instructions by matching their sources and replacing the
 * instruction with a move or a simpler select. turn_into_select_ge comes before the last three
 * folds, which read source 1 as a condition of the form x >= 0 without testing the opcode, and
 * would change the meaning of any other select. Two of those also stop once the unit's count of
 * select rewrites reaches its limit.
 */
#include "compiler/core/rules/select_rules.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rules/algebra.h"

namespace tessu::compiler {
namespace {

bool within_select_budget(const ShaderUnit& unit) {
  return unit.counters.select_rewrites < unit.compiler().limits.select_rewrite_budget;
}

}  // namespace

bool fold_min_max_to_saturate(IrInstruction& outer) {
  // The bound is looked for in source 2: 1 for a minimum, 0 for a maximum. With inner and outer of
  // opposite kinds, both ends of the range are covered.
  const auto clamps = [](const IrInstruction& bound) {
    return is_unmodified_instruction(bound) && selects_number(term_of(bound, 2), bound.is(Opcode::MIN) ? 1 : 0);
  };
  const Expression inner(outer, 1);
  if (!inner.is(outer.is(Opcode::MIN) ? Opcode::MAX : Opcode::MIN) || !clamps(outer) || !clamps(*inner)) return false;
  if (inner->is_partial_write() || inner->producer(1)->is_partial_write()) return false;
  if (!outer.unit().target().traits.allows_output_modifiers) return false;
  outer.saturate = true;
  return replace_with(outer, Opcode::MOVE, {inner[1]}) && counted(outer.unit().statistics.saturate_folds);
}

bool fold_min_max_to_abs(IrInstruction& instruction) {
  const IrOperand x = term_of(instruction, 1);
  // For x = -3, max(-3, 3) is 3, which is |x|, and min(-3, 3) is -3, which is -|x|.
  return !instruction.is_partial_write() && !instruction.has_result_modifier() &&
         instruction.unit().target().traits.allows_compare_folding && same_term(x, -term_of(instruction, 2)) &&
         replace_with(instruction, Opcode::MOVE, {x.abs().negated_if(instruction.is(Opcode::MIN))}) &&
         counted(instruction.unit().statistics.abs_folds);
}

bool fold_select_with_known_condition(IrInstruction& select) {
  const CompareKind kind = compare_kind(select);
  if (kind == CompareKind::NONE) return false;
  std::optional<int> chosen;
  // Every computed lane must pick the same source. Under >= 0, conditions 1 and 0 both pick source
  // 2 and fold, while 1 and -1 disagree and the select stays.
  for (int lane : select.dest.mask.computed_lanes()) {
    const std::optional<float> condition = number_in(supplier_of_lane(term_of(select, 1), lane));
    if (!condition) return false;
    const int k = evaluate_compare(kind, *condition, 0.0f) ? 2 : 3;
    if (chosen.value_or(k) != k) return false;
    chosen = k;
  }
  return chosen && replace_with(select, Opcode::MOVE, {term_of(select, *chosen)}) &&
         counted(select.unit().statistics.select_folds);
}

bool turn_into_select_ge(IrInstruction& select) {
  // -|x| reaches 0 only when x is 0, which gives the equality. For x > 0 the test is turned round,
  // so a and b trade places: x = 0 makes -x >= 0 hold and still yields b.
  const IrOperand x = term_of(select, 1), a = term_of(select, 2), b = term_of(select, 3);
  if (select.is(Opcode::SELECT_EQUAL)) return replace_with(select, Opcode::SELECT_GREATER_EQUAL, {-x.abs(), a, b});
  return select.is(Opcode::SELECT_GREATER) && replace_with(select, Opcode::SELECT_GREATER_EQUAL, {-x, b, a});
}

bool fold_select_to_abs(IrInstruction& select) {
  const IrOperand x = term_of(select, 1), a = term_of(select, 2);
  // Opposite signs on the condition and the first choice give the negative: x >= 0 ? -x : x is -3
  // for both 3 and -3, so it becomes -|x|.
  return !x.absolute && !a.absolute && same_apart_from_modifiers(x, a) && same_term(a, -term_of(select, 3)) &&
         replace_with(select, Opcode::MOVE, {x.abs().negated_if(x.negate != a.negate)}) &&
         counted(select.unit().statistics.abs_folds);
}

bool fold_select_of_half_offset(IrInstruction& select) {
  const Expression offset(select, 1);
  if (!within_select_budget(select.unit()) || !offset.is_pure(Opcode::ADD)) return false;
  if (offset->is_partial_write() || offset.term().absolute) return false;

  const IrOperand x = -offset.addend(1), half = offset.addend(2);
  if (x.has_modifier() || half.negate || !selects_number(half, 0.5f)) return false;
  // The choices are swapped because the test is reversed. At x = 0.5 the offset is 0 and picks a,
  // and x > 0.5 fails and picks a as well.
  return (regfile_varying_or_c(x.producer->dest.file) || is_group(*x.producer)) &&
         replace_with(select, Opcode::SELECT_ABOVE_HALF, {x, term_of(select, 3), term_of(select, 2)});
}

bool fold_select_of_select(IrInstruction& select) {
  const Expression inner(select, 1);
  if (!within_select_budget(select.unit()) || !inner.is(Opcode::SELECT_GREATER_EQUAL)) return false;
  const std::optional<float> when_holds = number_in(inner[2]), when_fails = number_in(inner[3]);
  if (!when_holds || !when_fails) return false;

  ShaderUnit& unit = select.unit();
  ++unit.counters.select_rewrites;
  ++unit.statistics.select_chain_folds;
  // Works out which outer source each inner constant leads to. Constants 1 and -1 give 2 and 3, so
  // the order is kept; -1 and 1 give 3 and 2, so it is swapped; 1 and 2 both give 2, so x no
  // longer matters and a move is enough.
  const auto chosen_by = [&](float condition) { return inner.seen_as(condition) >= 0 ? 2 : 3; };
  const int first = chosen_by(*when_holds), second = chosen_by(*when_fails);
  if (first == second) return replace_with(select, Opcode::MOVE, {term_of(select, first)});
  return replace_with(select, Opcode::SELECT_GREATER_EQUAL,
                      {inner[1], term_of(select, first), term_of(select, second)});
}

}  // namespace tessu::compiler
