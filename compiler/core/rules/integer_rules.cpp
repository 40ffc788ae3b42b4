/*
 * Matches a subtraction found behind an operand and rewrites the reader to use the inner operands
 * directly, so the inner result is no longer read there. The identities hold in wrapping
 * arithmetic too, so no range check is needed.
 */
#include "compiler/core/rules/integer_rules.h"

#include "compiler/core/rules/algebra.h"
#include "compiler/opt/combine/operand_matching.h"

namespace tessu::compiler {
namespace {

// Modifiers treat the bits as a float, and no identity of integers survives that.
bool is_difference(const Expression& e) { return e.is_pure(Opcode::INT_SUBTRACT) && !e.term().has_modifier(); }

bool subtracts_from_zero(const IrInstruction& subtract) { return source_is_int_literal(subtract, 1, 0); }

bool is_negation(const Expression& e) { return is_difference(e) && subtracts_from_zero(*e); }

}  // namespace

bool fold_add_of_negation(IrInstruction& add) {
  return any_of(from_to(1, 2), [&](int k) {
    const Expression negation(add, k);
    // The other term goes first because subtraction has an order: (0 - 3) + 7 becomes 7 - 3.
    return is_negation(negation) &&
           replace_with(add, Opcode::INT_SUBTRACT, {term_of(add, other_source(k)), negation[2]});
  });
}

bool fold_double_negation(IrInstruction& subtract) {
  const Expression negation(subtract, 2);
  return subtracts_from_zero(subtract) && is_negation(negation) && replace_with(subtract, Opcode::MOVE, {negation[2]});
}

bool fold_subtract_of_negation(IrInstruction& subtract) {
  const Expression negation(subtract, 2);
  return is_negation(negation) && replace_with(subtract, Opcode::INT_ADD, {term_of(subtract, 1), negation[2]});
}

bool fold_negated_difference(IrInstruction& subtract) {
  const Expression difference(subtract, 2);
  // Swapping the operands absorbs the outer zero: 0 - (2 - 5) = 3 becomes 5 - 2.
  return subtracts_from_zero(subtract) && is_difference(difference) &&
         replace_with(subtract, Opcode::INT_SUBTRACT, {difference[2], difference[1]});
}

}  // namespace tessu::compiler
