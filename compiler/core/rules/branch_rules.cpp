/*
 * Reshapes float branches on two sources into a test of one value against zero, and looks through
 * compares and selects that feed a branch. Two rules replace the tested value by what its compare
 * or select was computed from. The other two establish the hardware's form, one where the second
 * source is already zero, the other by branching on a difference. What these two compute goes to
 * the end of the preceding block, and they finish by marking the tested instruction with the
 * branch's compare. A rule that answers false may still have swapped sources or changed a feeding
 * instruction.
 */
#include "compiler/core/rules/branch_rules.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/core/rules/select_rules.h"

namespace tessu::compiler {
namespace {

using Kind = CompareKind;

// The operand must be a broadcast, as one lane of its swizzle stands for all.
int channel_of(const IrOperand& broadcast) { return broadcast.swizzle[X]; }
bool is_testable(int channel) { return channel == X || channel == W; }
bool compares_floats(const IrInstruction& branch) { return !is_integer_kind(branch.stored_compare); }

// The hardware has neither > nor <=, but  x > 0  is  -x < 0.
bool needs_flip(Kind kind) { return is_one_of(kind, Kind::GREATER, Kind::LESS_EQUAL); }
// This changes the compare alone: > becomes < and <= becomes >=. The caller has to negate the
// value to match.
Kind flipped(Kind kind) { return needs_flip(kind) ? mirrored(kind) : kind; }

bool branch_on(IrInstruction& branch, const IrOperand& a, Kind kind, const IrOperand& b) {
  branch.stored_compare = kind;
  return replace_with(branch, Opcode::BRANCH_COMPARE, {a, b});
}

void exchange_sources(IrInstruction& branch) {
  // Swapping the sources calls for the mirrored compare: 3 > x becomes x < 3.
  branch.swap_sources(1, 2);
  branch.stored_compare = mirrored(branch.stored_compare);
}

// The block before the branch can read whatever the branch reads.
bool can_prepare(const IrInstruction& branch) {
  // A value computed in the branch's own block does not exist yet at the end of the block before,
  // where new code would go.
  return branch.block()->predecessor() &&
         all_of(branch.sources(), [&](const IrOperand& source) { return source.producer->block() != branch.block(); });
}

IrOperand prepare(IrInstruction& branch, Opcode opcode, int lane, Sources terms) {
  const IrOperand value = compute_lane_before(branch.block()->predecessor()->end_marker(), opcode, lane, terms);
  value.producer->flags.set(InstructionFlag::PINNED, branch.is_pinned());
  return value;
}

void mark_predicate_source(const IrInstruction& branch) {
  // Runs after the branch has its final source and compare, because it copies both facts from
  // there.
  IrInstruction& source = *branch.producer(1);
  source.flags.set(InstructionFlag::PREDICATE_SOURCE);
  source.stored_compare = branch.stored_compare;
  // With the branch as sole reader, the outcome of the test is all that is needed and the value
  // takes no register.
  if (source.has_single_use()) source.has_destination = false;
}

void read_encoded_constants_in_w(IrInstruction& branch, float a, float b) {
  const auto encoded = [&](float number) {
    const uint32_t bits = bits_of(number);
    Swizzle swizzle = Swizzle::replicate(W);
    return get_enc_literal_definition(branch.unit(), {bits, bits, bits, bits}, swizzle);
  };
  IrInstruction* const first = encoded(a);
  IrInstruction* const second = b != 0 ? encoded(b) : nullptr;
  // Both constants are looked up before either source is replaced, so a failure leaves the branch
  // unchanged. A second source of zero stays as it is.
  if (!first || (b != 0 && !second)) return;
  if (second) branch.rebind_source(2, {*second, Swizzle::replicate(W)});
  branch.rebind_source(1, {*first, Swizzle::replicate(W)});
}

void canonicalise_constants(IrInstruction& branch) {
  const std::optional<float> first = number_in(tested_value(branch, 1));
  if (!first) return;
  const std::optional<float> second = number_in(tested_value(branch, 2));
  if (!second) return exchange_sources(branch);

  float a = *first, b = *second;
  // Of two constants, a zero goes second: 0 < 3 becomes 3 > 0.
  if (a == 0 && b != 0) {
    exchange_sources(branch);
    std::swap(a, b);
  }
  const int channel = channel_of(tested_value(branch, 1));
  // Constants in a lane that cannot be tested, or in two different lanes, are fetched anew from
  // lane w.
  if (!is_testable(channel) || (b != 0 && channel != channel_of(tested_value(branch, 2)))) {
    read_encoded_constants_in_w(branch, a, b);
  }
}

// Makes it compute the negative of what it did, if its sources can see to that.
bool negate_result(IrInstruction& i) {
  const bool is_linear =
      i.is(Opcode::ADD, Opcode::MUL, Opcode::MAD, Opcode::DOT3, Opcode::DOT4, Opcode::DOT2_ADD, OpcodeCategory::COPY);
  // Another reader would see the wrong sign, and a saturated result cannot be negated through its
  // sources: 2 saturates to 1, but -2 to 0.
  if (!is_linear || !i.has_single_unpinned_use() || i.saturate) return false;
  i.set_source(1, -i.source(1));
  // One factor carries the sign of a product, but a summand needs its own: -(a * b + c) is (-a) *
  // b + (-c).
  if (i.is(Opcode::ADD, Opcode::MAD, Opcode::DOT2_ADD)) i.set_source(i.source_count(), -i.source(i.source_count()));
  return true;
}

// The hardware can test the very instruction that computes the value.
bool is_tested_in_place(const IrInstruction& branch, const IrOperand& value) {
  // A negated value passes here; the caller has to settle the sign.
  const IrInstruction& producer = *value.producer;
  return is_testable(channel_of(value)) && !value.absolute && producer.block() == branch.block()->predecessor() &&
         is_alu_operation(producer) && producer.dest.mask.computed_lanes().has(channel_of(value));
}

}  // namespace

bool fold_compare_into_branch(IrInstruction& branch) {
  const Kind condition = branch.stored_compare;
  const Expression compare(branch, tested_value(branch, 1));
  const bool is_foldable =
      condition == Kind::INT_NOT_EQUAL
          ? compare.is_pure(Opcode::TEST_EQUAL, Opcode::TEST_GREATER, Opcode::TEST_GREATER_EQUAL,
                            Opcode::TEST_NOT_EQUAL) &&
                !compare.term().negate
          : is_one_of(condition, Kind::EQUAL, Kind::NOT_EQUAL) &&
                compare.is(Opcode::SET_EQUAL, Opcode::SET_GREATER, Opcode::SET_GREATER_EQUAL, Opcode::SET_NOT_EQUAL);
  const auto is_readable = [](const IrOperand& source) {
    return !source.producer->is(OpcodeCategory::INDEXED_COPY) || index_move_to_kc(*source.producer);
  };
  if (!is_foldable || !compare->has_single_use() || !all_of(compare->sources(), is_readable)) return false;

  const Kind kind = compare_kind(*compare);
  if (condition != Kind::EQUAL) return branch_on(branch, compare[1], kind, compare[2]);
  // The opposite of == or != is one of the two again, so the sources keep their order.
  if (is_one_of(kind, Kind::EQUAL, Kind::NOT_EQUAL)) return branch_on(branch, compare[1], inverse(kind), compare[2]);
  // The opposite of > is <=, which is avoided by swapping: (a > b) == 0 becomes b >= a.
  return branch_on(branch, compare[2], mirrored(inverse(kind)), compare[1]);
}

bool fold_branch_compare_of_select(IrInstruction& branch) {
  if (!compares_floats(branch)) return false;
  if (!number_in(tested_value(branch, 2)) && number_in(tested_value(branch, 1))) exchange_sources(branch);
  const std::optional<float> bound = number_in(tested_value(branch, 2));
  const Expression select(branch, tested_value(branch, 1));
  if (!bound || !select.is(Opcode::SELECT_EQUAL, Opcode::SELECT_GREATER, Opcode::SELECT_GREATER_EQUAL)) return false;

  // From here on sources 2 and 3 are what the select yields when source 1 is >= 0 and when it is
  // not. The select keeps this form even if the rule then gives up.
  turn_into_select_ge(*select);
  const std::optional<float> when_holds = number_in(select[2]), when_fails = number_in(select[3]);
  if (!when_holds || !when_fails) return false;

  ShaderUnit& unit = branch.unit();
  ++unit.counters.select_rewrites;
  ++unit.statistics.branch_compare_folds;
  const Kind kind = branch.stored_compare;
  const auto is_taken_for = [&](float result) { return evaluate_compare(kind, select.seen_as(result), *bound); };
  // Both results lead the same way, so the tested value no longer matters and the branch compares
  // two constants.
  if (is_taken_for(*when_holds) == is_taken_for(*when_fails)) {
    return branch_on(branch, float_literal(unit, select.seen_as(*when_holds)), kind, tested_value(branch, 2));
  }
  // For results 1 and 0, a test > 0.5 is taken for the 1 and becomes x >= 0; a test < 0.5 is taken
  // for the 0 and becomes x < 0.
  return branch_on(branch, select[1], is_taken_for(*when_holds) ? Kind::GREATER_EQUAL : Kind::LESS,
                   *bound == 0 ? tested_value(branch, 2) : float_literal(unit, 0));
}

bool canonicalise_branch_compare(IrInstruction& branch) {
  if (!compares_floats(branch)) return false;
  canonicalise_constants(branch);
  if (number_in(tested_value(branch, 2)) != 0.0f || !can_prepare(branch)) return false;

  IrOperand value = tested_value(branch, 1).negated_if(needs_flip(branch.stored_compare));
  // The order matters, as negating changes the producer: it is tried only once the producer is
  // known to be testable in place. For x > 0 with x = a * b, the producer then computes -a * b and
  // the branch tests < 0.
  const bool needs_move = !is_tested_in_place(branch, value) || (value.negate && !negate_result(*value.producer));
  if (needs_move) {
    value = prepare(branch, Opcode::MOVE, channel_of(value) == X ? X : W, {value});
    value.producer->flags.set(InstructionFlag::KEEP_MOVE);
  }
  // The operand is passed without modifiers, because the producer or the move already holds the
  // negated value.
  branch_on(branch, {*value.producer, value.swizzle}, flipped(branch.stored_compare), tested_value(branch, 2));
  mark_predicate_source(branch);
  return needs_move;
}

bool move_branch_compare_difference(IrInstruction& branch) {
  const IrOperand a = tested_value(branch, 1), b = tested_value(branch, 2);
  if (!compares_floats(branch) || number_in(b) == 0.0f || !can_prepare(branch)) return false;

  // A constant can be had in any lane, so it does not force the difference out of x.
  const bool stays_in_x = channel_of(a) == X && (channel_of(b) == X || constant_of(b));
  const bool flips = needs_flip(branch.stored_compare);
  // This is a - b, or b - a where the compare is flipped: a > b becomes b - a < 0.
  const IrOperand difference =
      prepare(branch, Opcode::ADD, stays_in_x ? X : W, {a.negated_if(flips), b.negated_if(!flips)});
  branch_on(branch, difference, flipped(branch.stored_compare), float_literal(branch.unit(), 0));
  mark_predicate_source(branch);
  return true;
}

}  // namespace tessu::compiler
