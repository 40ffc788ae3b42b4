/*
 * Evaluates the compare of a branch for the lanes in use, from constants where both sources have
 * them and otherwise from sign classes. Once every lane is settled, the outcome either goes to the
 * numbering, with the instruction untouched, or is written into the branch as a compare of
 * literals. A branch that stays open yields equality facts if it has one source; with two, its
 * sources are tested for equality and its compare may be swapped for a cheaper one.
 */
#include "compiler/ssa/simplify/rules/branches.h"

#include "compiler/ssa/simplify/rules/branch_facts.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

bool has_two_sources(const Subject& s) { return s.instruction.is(Opcode::BRANCH_COMPARE); }

std::optional<bool> decide_lane(const Subject& s, int lane) {
  const CompareKind kind = s.instruction.stored_compare;
  // The one-source form compares with an implied zero, so a lane known to be nonzero already fails
  // EQUAL, whatever its value.
  if (!has_two_sources(s)) return decide_compare(source_sign_class(s, 1, lane), kind, SignClass::ZERO);

  const std::optional<uint32_t> a = s.constant(1, lane), b = s.constant(2, lane);
  if (!a || !b) return decide_compare(source_sign_class(s, 1, lane), kind, source_sign_class(s, 2, lane));
  // The type matters for equal bits: 0x80000000 against 0 is equal as floats, being -0, but not as
  // integers.
  return compares_integers(s.instruction) ? evaluate_compare(kind, *a, *b)
                                          : evaluate_compare(kind, float_of(*a), float_of(*b));
}

// Of the lanes, those in which the condition holds; nothing while any is open.
std::optional<Lanes> decide(const Subject& s, Lanes lanes) {
  Lanes holding;
  for (int lane : lanes) {
    const std::optional<bool> holds = decide_lane(s, lane);
    if (!holds) return {};
    if (*holds) holding.add(lane);
  }
  return holding;
}

// 0 == 0 where the condition holds, and 1 == 0 where it does not.
void rewrite_branch_condition(Subject& s, Lanes lanes, Lanes holding) {
  ChannelValues condition{};
  // If x holds and y does not, the literal is (0, 1), which passes EQUAL against zero in x alone.
  for (int lane : lanes - holding) condition[lane] = bits_of(1.0f);
  s.instruction.set_source(1, s.literal(LiteralKind::FLOAT, condition, lanes));
  if (has_two_sources(s)) s.instruction.set_source(2, s.literal(LiteralKind::FLOAT, {}, lanes));
  s.instruction.stored_compare = CompareKind::EQUAL;
}

// The target may have a cheaper way to compare a value of known sign with zero.
void retarget_zero_compare(Subject& s, Lanes lanes) {
  CompareKind& kind = s.instruction.stored_compare;
  if (!s.is(2, lanes, 0.0f) || s.target().keeps_compare_form(kind)) return;
  const SignClass sign = source_sign_class(s, 1, lanes.first());
  // One compare kind serves all lanes, so a replacement chosen for the first lane's sign is valid
  // only if the others share it.
  if (sign != SignClass::UNKNOWN && all_of(lanes, [&](int lane) { return source_sign_class(s, 1, lane) == sign; })) {
    kind = s.target().compare_replacement_opcode(kind, number_of(sign));
  }
}

}  // namespace

bool simplify_branch(Subject& s) {
  IrInstruction& branch = s.instruction;
  const Lanes lanes = s.state.source(1).lanes & branch.source(1).swizzle.used_lanes();
  // Without this exit, decide would return an empty set for no lanes, which reads below as a
  // condition that fails everywhere.
  if (lanes.empty()) return false;

  if (const std::optional<Lanes> holding = decide(s, lanes)) {
    // Lanes that disagree cannot choose one arm, so they take the literal form below.
    if ((holding->empty() || *holding == lanes) && branch.block()->is_if_header() &&
        s.enabled(Option::DEAD_ARM_REMOVAL)) {
      s.numbering.takes_then_arm = !holding->empty();
      return false;
    }
    rewrite_branch_condition(s, lanes, *holding);
    return true;
  }

  if (!has_two_sources(s)) {
    if (s.enabled(Option::EQUALITY_FACTS)) refine_equality_branch(s.numbering, branch);
    return false;
  }
  if (s.are_equal(1, 2, lanes)) {
    rewrite_branch_condition(s, lanes, evaluate_compare(branch.stored_compare, 0, 0) ? lanes : Lanes());
    return true;
  }
  retarget_zero_compare(s, lanes);
  return false;
}

}  // namespace tessu::compiler
