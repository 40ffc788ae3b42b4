/*
 * Rebuilds a test of a 0-or-1 truth value as a direct compare of the two values that the truth
 * came from. It works backwards from the test: to the instruction that made the truth value, then
 * to the add that formed a - b, or to the inner compare of 1 - (a > b). The rebuild comes last,
 * once the test is known to be able to read the new sources from where it stands. The old
 * producers are not erased here.
 */
#include "compiler/opt/combine/walks/compare_select.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/opt/combine/copies/move_propagation.h"
#include "compiler/opt/combine/operand_matching.h"
#include "compiler/opt/combine/operand_transfer.h"

namespace tessu::compiler {
namespace {

using Op = Opcode;

// What a source of the truth value's producer must be. The difference is d = a - b.
enum class Term : uint8_t { NONE, ZERO, ONE, D, ABS_D };

// A producer fits a row when its source k passes as terms[k - 1]. Rows for producers with two
// sources leave the third term at NONE. The replacement compares a with b, or b with a when
// swapped.
struct Pattern {
  Opcode test;  // SET_GREATER_EQUAL asks whether the truth value is 0, SET_NOT_EQUAL whether it is 1
  Opcode producer;
  Term terms[3];
  Opcode replacement;
  bool swapped;
};

// Take the sixth row, 0 >= (d > 0), with a = 1 and b = 3: d is -2, the truth value is 0 and the
// test holds, as 3 >= 1 does. The operands trade places because d <= 0 means b >= a.
constexpr Pattern PATTERNS[] = {
    {Op::SET_GREATER_EQUAL, Op::SELECT_EQUAL, {Term::D, Term::ZERO, Term::ONE}, Op::SET_EQUAL, false},
    {Op::SET_GREATER_EQUAL, Op::SELECT_EQUAL, {Term::D, Term::ONE, Term::ZERO}, Op::SET_NOT_EQUAL, false},
    {Op::SET_GREATER_EQUAL, Op::SET_GREATER, {Term::ABS_D, Term::ZERO}, Op::SET_EQUAL, false},
    {Op::SET_GREATER_EQUAL, Op::SET_GREATER, {Term::ZERO, Term::D}, Op::SET_GREATER_EQUAL, false},
    {Op::SET_GREATER_EQUAL, Op::SELECT_GREATER_EQUAL, {Term::D, Term::ZERO, Term::ONE}, Op::SET_GREATER_EQUAL, false},
    {Op::SET_GREATER_EQUAL, Op::SET_GREATER, {Term::D, Term::ZERO}, Op::SET_GREATER_EQUAL, true},
    {Op::SET_GREATER_EQUAL, Op::SELECT_GREATER, {Term::D, Term::ONE, Term::ZERO}, Op::SET_GREATER_EQUAL, true},
    {Op::SET_NOT_EQUAL, Op::SELECT_GREATER_EQUAL, {Term::D, Term::ZERO, Term::ONE}, Op::SET_GREATER, true},
};

bool is_term(const IrInstruction& instruction, int k, Term term) {
  const IrOperand& source = instruction.source(k);
  switch (term) {
    case Term::NONE: return true;
    case Term::ZERO: return source_is_float_literal(instruction, k, 0.0f);
    case Term::ONE: return source_is_float_literal(instruction, k, 1.0f);
    // A negated d would turn the order round: -d > 0 means b > a.
    case Term::D: return !source.has_modifier();
    case Term::ABS_D:
      // |d| no longer tells which of a and b is larger, so the one row that uses it yields an
      // equality compare.
      return source.absolute && !source.negate && !instruction.unit().target().has(TargetFlag::KEEPS_ABS_COMPARES);
  }
  return false;
}

// The operand's producer, when it computes all that the operand selects and hands it on untouched.
const IrInstruction* plain_producer(const IrOperand& operand) {
  const IrInstruction* const producer = operand.producer;
  return is_computed_by_producer(operand) && !producer->is_partial_write() && !producer->has_result_modifier()
             ? producer
             : nullptr;
}

// b, of an add that is a - b. A literal serves where the target can encode its negation.
std::optional<IrOperand> subtrahend_of(const IrInstruction& add) {
  const IrOperand& addend = add.source(2);
  if (addend.negate && !addend.absolute) return -addend;

  // For example, a + 0.5 is a - (-0.5), so b becomes the literal -0.5. An addend that is not
  // constant gives nullopt, and the caller then leaves the test alone.
  const std::optional<ChannelValues> negated = source_constant_values(-addend, ALL_LANES);
  Swizzle swizzle = Swizzle::identity_on(addend.swizzle.used_lanes());
  IrInstruction* const encoded = negated ? get_enc_literal_definition(add.unit(), *negated, swizzle) : nullptr;
  return encoded ? std::optional(IrOperand(*encoded, swizzle)) : std::nullopt;
}

void become_compare(IrInstruction& test, Opcode opcode, const IrOperand& a, const IrOperand& b) {
  test.rebuild(opcode, {operand_for(test, a), operand_for(test, b)});
}

// Accepts a + (-b) but not (-b) + a, whose first source has a modifier.
void compare_difference(IrInstruction& test, const IrOperand& difference, const Pattern& pattern) {
  const IrInstruction* add = plain_producer(difference);
  if (!add || !add->is(Op::ADD) || add->source(1).has_modifier() || !can_read_sources_of(test, *add)) return;
  const std::optional<IrOperand> subtrahend = subtrahend_of(*add);
  if (!subtrahend) return;

  // Both operands take the swizzle through which the test saw d, so each lane compares the a and b
  // of its own difference. An absolute value on d is dropped here.
  const IrOperand a = add->source(1).swizzled(difference.swizzle), b = subtrahend->swizzled(difference.swizzle);
  become_compare(test, pattern.replacement, pattern.swapped ? b : a, pattern.swapped ? a : b);
}

// 1 - (a > b) is 0 exactly when a > b.
void undo_complement(IrInstruction& test, const IrOperand& truth) {
  // The caller has made sure that the truth value comes from an ADD. The 1 may be either source:
  // if it is not the first, the second is assumed here and checked below.
  const IrInstruction& add = *truth.producer;
  const int one = source_is_float_literal(add, 1, 1.0f) ? 1 : 2;
  const IrOperand inner = add.source(other_source(one)).swizzled(truth.swizzle);
  const IrInstruction* compare = plain_producer(inner);
  if (!source_is_float_literal(add, one, 1.0f) || !inner.negate || !compare || !compare->is(Op::SET_GREATER)) return;

  const auto is_one_channel = [&](const IrOperand& source) {
    return !source.has_modifier() && source.swizzle.restricted_to(compare->written_lanes()).is_replicated();
  };
  // Within the lanes that the compare writes, each of its sources must select a single channel,
  // without a modifier.
  if (!all_of(compare->sources(), is_one_channel) || !can_read_sources_of(test, *compare)) return;
  become_compare(test, Op::SET_GREATER, compare->source(1).swizzled(inner.swizzle),
                 compare->source(2).swizzled(inner.swizzle));
}

}  // namespace

void rewrite_compare_select(IrInstruction& test) {
  if (!test.is(Op::SET_GREATER_EQUAL, Op::SET_NOT_EQUAL)) return;
  const bool asks_if_false = test.is(Op::SET_GREATER_EQUAL);
  // The literal 0 must come first in 0 >= truth and second in truth != 0.
  const int tested = asks_if_false ? 2 : 1;
  if (!source_is_float_literal(test, other_source(tested), 0.0f)) return;
  if (asks_if_false) clean_copy_source(test, tested);

  const IrOperand truth = term_of(test, tested);
  const IrInstruction* producer = plain_producer(truth);
  if (!producer || truth.has_modifier()) return;
  if (asks_if_false && producer->is(Op::ADD)) return undo_complement(test, truth);

  for (const Pattern& pattern : PATTERNS) {
    const auto fits = [&](int k) { return is_term(*producer, k, pattern.terms[k - 1]); };
    if (!test.is(pattern.test) || !producer->is(pattern.producer) || !all_of(producer->source_indices(), fits))
      continue;
    // Only the row for 0 > d has the difference as its second source.
    const int difference = pattern.terms[0] == Term::ZERO ? 2 : 1;
    // The first row that fits decides, even if compare_difference then declines.
    return compare_difference(test, producer->source(difference).swizzled(truth.swizzle), pattern);
  }
}

}  // namespace tessu::compiler
