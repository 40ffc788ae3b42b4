/*
 * Both rules turn a dot product into a multiply by a scalar that is spread over the lanes. One
 * moves a broadcast factor out of an operand and emits a smaller expression before the dot; the
 * other recognises a vector times its own normalised form and reuses the two scalars already
 * computed for it.
 */
#include "compiler/core/rules/dot_rules.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/rules/algebra.h"

namespace tessu::compiler {
namespace {

bool is_bare(const Expression& expression, Opcode opcode) {
  return expression.is(opcode) && is_unmodified_instruction(*expression) && !expression->is_partial_write();
}

bool is_bare_scalar(const Expression& expression, Opcode opcode) {
  return is_bare(expression, opcode) && expression->written_lanes().count() == 1;
}

}  // namespace

bool factor_scalar_out_of_dot(IrInstruction& dot) {
  const int lane = dot.dest.mask.computed_lanes().single();
  if (lane < 0) return false;
  for (int k : {1, 2}) {
    const Expression product(dot, k);
    if (!product.is_private(Opcode::MUL) || product->is_partial_write()) continue;
    const bool first_is_scalar = is_broadcast(term_of(*product, 1));
    // Exactly one factor must be a broadcast. With two there is no vector to keep, and with none
    // there is no scalar to take out.
    if (first_is_scalar == is_broadcast(term_of(*product, 2))) continue;

    const int scalar = first_is_scalar ? 1 : 2;
    const IrOperand v = product.factor(other_source(scalar)), w = dot.source(other_source(k));
    // With v = (1, 2, 3), s = 2 and w = (1, 1, 1), 2 + 4 + 6 = 12 becomes 6 * 2.
    return replace_with(dot, Opcode::MUL,
                        {compute_lane_before(dot, dot.opcode(), lane, {v, w}), spread(product.factor(scalar))}) &&
           counted(dot.unit().statistics.dot_factorings);
  }
  return false;
}

// The caller must pass a DOT3, as simplify_dot does: the opcode of the root is not checked here.
// For v = (3, 4, 0), 3 * 0.6 + 4 * 0.8 = 5 becomes 25 * 0.2.
bool fold_length_pattern(IrInstruction& dot) {
  const auto is_as_it_stands = [](const IrOperand& term) { return !term.has_modifier() && term.swizzle.is_identity(); };
  if (!all_of(dot.sources(), is_as_it_stands)) return false;
  for (int k : {1, 2}) {
    const IrOperand v = term_of(dot, other_source(k));
    const Expression direction(dot, k);
    if (!is_bare(direction, Opcode::MUL)) continue;

    // Slot 2 is only assumed when slot 1 is not v; the same_term check below confirms it.
    const int j = same_term(direction[1], v) ? 1 : 2;
    const Expression inverse_length(dot, direction[other_source(j)]);
    if (!same_term(direction[j], v) || !is_bare_scalar(inverse_length, Opcode::RSQRT_V0)) continue;

    const Expression square(dot, inverse_length[1]);
    if (is_bare_scalar(square, Opcode::DOT3) && same_term(term_of(*square, 1), v) &&
        same_term(term_of(*square, 2), v)) {
      return replace_with(dot, Opcode::MUL, {spread(square.term()), spread(inverse_length.term())});
    }
  }
  return false;
}

}  // namespace tessu::compiler
