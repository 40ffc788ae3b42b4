/*
 * Each rule here looks at one instruction and at what computes its sources, and replaces it in
 * place through replace_with once the pattern fits. Two constant tables pick the opcodes:
 * RELATIONS links a kind to its compares, and KILL_FORMS links a test to the kill that compares
 * the same way. The folds emit nothing before their pattern has matched, whereas
 * lower_compare_to_select first places a subtraction ahead of the compare and then selects on its
 * sign.
 */
#include "compiler/core/rules/compare_rules.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/opt/combine/operand_matching.h"

namespace tessu::compiler {
namespace {

// One relation in each of its forms.
struct Relation {
  CompareKind kind;
  Opcode compare, scalar_compare;
};

constexpr Relation RELATIONS[] = {
    {CompareKind::EQUAL, Opcode::SET_EQUAL, Opcode::SCALAR_SET_EQUAL},
    {CompareKind::NOT_EQUAL, Opcode::SET_NOT_EQUAL, Opcode::SCALAR_SET_NOT_EQUAL},
    {CompareKind::GREATER, Opcode::SET_GREATER, Opcode::SCALAR_SET_GREATER},
    {CompareKind::GREATER_EQUAL, Opcode::SET_GREATER_EQUAL, Opcode::SCALAR_SET_GREATER_EQUAL},
};

struct KillForm {
  Opcode test, kill;
};

// A test without a row makes fold_predicate_of_compare answer false. Float and integer rows stay
// apart because the kill must compare its operands as the test did.
constexpr KillForm KILL_FORMS[] = {
    {Opcode::TEST_EQUAL, Opcode::KILL_EQUAL},
    {Opcode::TEST_GREATER, Opcode::KILL_GREATER},
    {Opcode::TEST_GREATER_EQUAL, Opcode::KILL_GREATER_EQUAL},
    {Opcode::TEST_NOT_EQUAL, Opcode::KILL_NOT_EQUAL},
    {Opcode::INT_EQUAL, Opcode::INT_KILL_EQUAL},
    {Opcode::INT_GREATER, Opcode::INT_KILL_GREATER},
    {Opcode::INT_GREATER_EQUAL, Opcode::INT_KILL_GREATER_EQUAL},
    {Opcode::INT_GREATER_ALT, Opcode::INT_KILL_GREATER_ALT},
    {Opcode::INT_GREATER_EQUAL_ALT, Opcode::INT_KILL_GREATER_EQUAL_ALT},
    {Opcode::INT_NOT_EQUAL, Opcode::INT_KILL_NOT_EQUAL},
};

// Its reader sees all ones or 0.
bool is_test(const Expression& e) {
  // The null check comes first because the rest looks through e. A modifier would treat the mask
  // as a float, and all ones is a NaN there.
  return e && e->info().is_integer_compare() && !e->has_result_modifier() && !e.term().has_modifier();
}

CompareKind relation_of(const IrInstruction& compare) {
  for (const Relation& relation : RELATIONS) {
    if (compare.is(relation.compare, relation.scalar_compare)) return relation.kind;
  }
  return CompareKind::NONE;
}

}  // namespace

bool has_float_form(const IrInstruction& test) {
  return test.is(Opcode::TEST_EQUAL, Opcode::TEST_GREATER, Opcode::TEST_GREATER_EQUAL, Opcode::TEST_NOT_EQUAL) &&
         !test.info().has(Capability::INTEGER_OPERATION);
}

// Yields the vector opcode even for a kind that relation_of read from a scalar compare, and NONE
// for a kind without a row.
Opcode float_compare_opcode(CompareKind kind) {
  for (const Relation& relation : RELATIONS) {
    if (relation.kind == kind) return relation.compare;
  }
  return Opcode::NONE;
}

bool fold_and_of_compare(IrInstruction& mask) {
  const Expression test(mask, 1);
  if (!is_test(test) || !has_float_form(*test) || test->is_partial_write() || mask.has_result_modifier()) return false;
  // All ones & 0x3f800000 is the bit pattern of 1.0, and 0 & 0x3f800000 is 0.0, which are the two
  // results of a compare. The literal is looked for in source 2 only.
  return source_is_int_literal(mask, 2, static_cast<int32_t>(bits_of(1.0f))) && !test[1].has_modifier() &&
         !test[2].has_modifier() && replace_with(mask, float_compare_opcode(compare_kind(*test)), {test[1], test[2]}) &&
         counted(mask.unit().statistics.identity_folds);
}

bool fold_compare_with_all_ones(IrInstruction& equal) {
  // k is the slot of the literal, so both orders match. All ones == ~0 gives all ones and 0 == ~0
  // gives 0, so the test already holds the answer.
  return any_of(from_to(1, 2), [&](int k) {
    const Expression test(equal, other_source(k));
    return !equal.source(k).has_modifier() && source_is_int_literal(equal, k, -1) && is_test(test) &&
           replace_with(equal, Opcode::MOVE, {test.term()}) && counted(equal.unit().statistics.identity_folds);
  });
}

bool lower_compare_to_select(IrInstruction& compare) {
  if (compare.sources().size() != 2) return false;
  const CompareKind kind = relation_of(compare);
  const IrOperand a = term_of(compare, 1), b = term_of(compare, 2);

  // a > b is the opposite of b - a >= 0, and a != b that of -|a - b| >= 0.
  const bool reversed = kind == CompareKind::GREATER;
  // For a > b this computes b - a: with a = 3 and b = 2 it is -1, the test >= 0 fails, and the
  // select takes its last source, 1.
  IrInstruction& difference =
      compute_before(compare, Opcode::ADD, compare.dest.mask.computed_lanes(), {reversed ? b : a, reversed ? -a : -b});
  // The subtraction now does part of the work of the compare, so it has to be pinned whenever the
  // compare is.
  difference.flags.set(InstructionFlag::PINNED, compare.is_pinned());
  const bool tests_equality = is_one_of(kind, CompareKind::EQUAL, CompareKind::NOT_EQUAL);
  // The value for a difference that passes >= 0. For a != b with 2 and 5, -|2 - 5| = -3 fails the
  // test and yields 1 - 0 = 1.
  const float when_holds = is_one_of(kind, CompareKind::GREATER, CompareKind::NOT_EQUAL) ? 0 : 1;

  ShaderUnit& unit = compare.unit();
  return replace_with(compare, Opcode::SELECT_GREATER_EQUAL,
                      {tests_equality ? -IrOperand(difference).abs() : difference, float_literal(unit, when_holds),
                       float_literal(unit, 1 - when_holds)});
}

bool fold_predicate_of_compare(IrInstruction& kill) {
  const Expression test(kill, 1);
  return is_test(test) && source_is_int_literal(kill, 2, 0) && any_of(KILL_FORMS, [&](const KillForm& form) {
           return test.is(form.test) && replace_with(kill, form.kill, {test[1], test[2]});
         });
}

bool fold_predicate_of_sum(IrInstruction& kill) {
  return any_of(from_to(1, 2), [&](int k) {
    const Expression sum(kill, k);
    if (!sum.is(Opcode::ADD) || sum->saturate || sum.term().absolute) return false;
    // An operand that is no known number differs from 0.0f as well, so it ends this try and the
    // other slot gets its turn.
    if (number_in(term_of(kill, other_source(k))) != 0.0f) return false;

    // A compare of bits tells 0 from -0. The terms of the sum cancel whichever they are, so they compare as floats.
    const bool compares_bits = kill.is(Opcode::INT_KILL_EQUAL);
    if (compares_bits && (sum.term().negate || !source_is_int_literal(kill, other_source(k), 0))) return false;
    // With x = y = 0 the new operands are 0 and -0, which are equal as floats but not as bits.
    const Opcode opcode = compares_bits ? Opcode::KILL_EQUAL : kill.opcode();
    // The addend that crosses to the side of the zero changes sign. For 0 > x + y, where k is 2,
    // the result is -x > y: x = 1 and y = -3 give 0 > -2 before and -1 > -3 after.
    return replace_with(kill, opcode, {sum.addend(1).negated_if(k == 2), sum.addend(2).negated_if(k == 1)});
  });
}

}  // namespace tessu::compiler
