/*
 * Simplifies float products by looking through their sources to the sums, powers and dot products
 * that compute them. Some rules only rewrite the root, while others also change the instructions
 * behind it, by scaling a producer or merging channels, and so test first whether that is allowed.
 * The two fusions work in sequence: a.x * b.x + a.y * b.y becomes a DOT2_ADD with addend 0, which
 * a further multiply-add of a.z * b.z then turns into a DOT3.
 */
#include "compiler/core/rules/multiply_rules.h"

#include <cmath>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rules/algebra.h"
#include "compiler/opt/combine/operand_matching.h"
#include "compiler/opt/combine/output_scale.h"

namespace tessu::compiler {
namespace {

// Accepts a sum whose addends can be taken over lane for lane. An absolute value is refused, since
// fold_mad_of_half_sum moves signs between the sum and its addends.
bool is_whole_sum(const Expression& sum) {
  const Swizzle swizzle = sum.term().swizzle;
  return sum.is_pure(Opcode::ADD, Opcode::GROUP_ADD, Opcode::GROUP_SUBTRACT) && sum->has_single_use() &&
         !sum->is_partial_write() && swizzle.is_identity() && swizzle.components() == sum->written_lanes() &&
         !sum.term().absolute && !sum[1].absolute && !sum[2].absolute;
}

// The one lane of the multiply-add joins the lanes of the products that its addend sums up.
bool fuse_into_dot(IrInstruction& mad, const Expression& products, Opcode dot) {
  if (mad.dest.mask.computed_lanes().count() != 1 || products->written_lanes().count() != 1) return false;
  if (products.term().has_modifier()) return false;

  // The swizzles are narrowed before the match, and stay so even when the match fails.
  for (int k : {1, 2}) {
    narrow_source_swizzle(mad, k);
    narrow_source_swizzle(*products, k);
  }
  const std::optional<MergedSources> merged = match_commutative_sources(mad, *products);
  if (!merged) return false;
  for (int k : {1, 2}) {
    // The factors may be crossed, as in a.x * b.x + b.y * a.y; source 1 of the multiply-add then
    // pairs with source 2 of the products.
    merge_instruction_channels(*mad.producer(k), *products->producer(merged->same_order ? k : other_source(k)));
  }
  const IrOperand a = mad.source(1).with_swizzle(merged->first), b = mad.source(2).with_swizzle(merged->second);
  if (dot == Opcode::DOT3) return replace_with(mad, dot, {a, b});
  return replace_with(mad, dot, {a, b, float_literal(mad.unit(), 0)});
}

}  // namespace

bool expand_multiply_of_offset(IrInstruction& multiply) {
  for (int k : {1, 2}) {
    const Expression sum(multiply, k);
    if (!sum.is_pure(Opcode::ADD) || sum->is_partial_write() || sum.term().absolute) continue;
    for (int j : {1, 2}) {
      // An addend that is no known number counts as 0 and so fails the test for 1 or -1.
      const float offset = number_in(sum.addend(j)).value_or(0);
      if (std::fabs(offset) != 1) continue;
      const IrOperand x = sum.addend(other_source(j)), y = term_of(multiply, other_source(k));
      // (x - 1) * y becomes x * y - y: with x = 4 and y = 3, both give 9.
      return try_replace_with(multiply, Opcode::MAD, {k == 1 ? x : y, k == 1 ? y : x, y.negated_if(offset < 0)}) &&
             counted(multiply.unit().statistics.offset_mad_expansions);
    }
  }
  return false;
}

bool fold_multiply_of_component_sum(IrInstruction& multiply) {
  if (multiply.has_result_modifier()) return false;
  for (int k : {1, 2}) {
    const Expression dot(multiply, k);
    const IrOperand scalar = term_of(multiply, other_source(k));
    if (!dot.is(Opcode::DOT3, Opcode::DOT4) || dot->saturate || !dot->has_single_unpinned_use()) continue;
    if (dot.term().absolute || !is_broadcast(scalar)) continue;
    for (int j : {1, 2}) {
      const IrOperand v = term_of(*dot, other_source(j));
      if (number_in(term_of(*dot, j)) != 1.0f || v.has_modifier()) continue;
      // The new dot takes over the scale of the old one. That overwrites the scale of the
      // multiply, which is why a multiply with a result modifier was refused above.
      multiply.output_scale = dot->output_scale;
      return replace_with(multiply, dot->opcode(), {v.negated_if(dot.term().negate), spread(scalar)}) &&
             counted(multiply.unit().statistics.component_sum_folds);
    }
  }
  return false;
}

bool merge_exp2_product(IrInstruction& multiply) {
  const Expression p(multiply, 1), q(multiply, 2);
  const auto is_lone_power = [](const Expression& power) {
    return power.is_private(Opcode::EXP2) && !power->is_partial_write() && is_broadcast(power[1]);
  };
  if (!is_lone_power(p) || !is_lone_power(q)) return false;

  // A power is positive, so an absolute value changes nothing.
  const IrOperand sum = compute_lane_before(multiply, Opcode::ADD, W, {spread(p[1]), spread(q[1])});
  // Equal signs cancel in the product. Otherwise the minus goes outside: exp2(3) * -exp2(2)
  // becomes -exp2(5) = -32.
  if (p.term().negate == q.term().negate) return replace_with(multiply, Opcode::EXP2, {sum});
  return replace_with(multiply, Opcode::MOVE, {-compute_lane_before(multiply, Opcode::EXP2, W, {sum})});
}

bool push_power_of_two_multiplier(IrInstruction& mad) {
  const IrOperand x = term_of(mad, 1);
  const float factor = number_in(term_of(mad, 2)).value_or(1);
  // Both an unknown factor and one without a scale code end up as 0, which the next line refuses.
  const int scale = scale_shift_code(std::fabs(factor)).value_or(0);
  if (scale == 0 || !reads_only_channels(x)) return false;
  if (!can_push_output_scale(*x.producer, scale, x.swizzle.components())) return false;

  ++mad.unit().statistics.scale_pushes;
  // The tests come before this step because x itself carries the factor from here on; the add
  // below must then drop it and keep only its sign.
  push_output_scale(*x.producer, scale, x.swizzle.components());
  if (mad.unit().option_enabled(Option::OUTPUT_SCALE_PROPAGATION)) propagate_output_scale(*x.producer);
  return replace_with(mad, Opcode::ADD, {x.negated_if(factor < 0), mad.source(3)});
}

bool fold_mad_of_half_sum(IrInstruction& mad) {
  const IrOperand addend = term_of(mad, 3);
  // The result is halved through the output scale, so the target must have the next lower step.
  if (addend.absolute || !mad.unit().target().literal_in_range(mad.output_scale - 1)) return false;
  for (int k : {1, 2}) {
    const Expression sum(mad, k);
    const IrOperand half = term_of(mad, other_source(k));
    if (!is_whole_sum(sum) || !selects_number(half, 0.5f)) continue;

    const auto twice_the_share_of = [&](int j) {
      return sum.addend(j).negated_if(half.negate).negated_if(j == 2 && sum.is(Opcode::GROUP_SUBTRACT));
    };
    for (int j : {2, 1}) {
      // When twice the half of this addend is the opposite of the mad's addend, half of that
      // addend remains. With u = 6 and v = 2, (6 + 2) * 0.5 - 2 = 2 becomes (6 - 2) / 2.
      if (!same_term(twice_the_share_of(j), -addend)) continue;
      const IrOperand u = twice_the_share_of(other_source(j));
      --mad.output_scale;
      // Puts the operand without a minus first when only u has one.
      const bool u_goes_second = u.negate && !addend.negate;
      return replace_with(mad, Opcode::ADD, {u_goes_second ? addend : u, u_goes_second ? u : addend}) &&
             counted(mad.unit().statistics.identity_folds);
    }
  }
  return false;
}

bool fold_mad_by_one(IrInstruction& mad) {
  // (x * 1 + 0.5) * 2 is what the combiner makes of 2x + 1 on purpose.
  if (mad.output_scale == 1 && selects_number(term_of(mad, 3), 0.5f)) return false;
  // A minus on the 1 moves to x: mad(5, -1, 3) becomes -5 + 3. Only source 2 is searched for the
  // 1.
  return selects_number(term_of(mad, 2), 1) &&
         replace_with(mad, Opcode::ADD, {mad.source(1).negated_if(mad.source(2).negate), mad.source(3)}) &&
         counted(mad.unit().statistics.identity_folds);
}

bool fuse_mads_to_dot2(IrInstruction& mad) {
  const Expression product(mad, 3);
  return product.is_pure(Opcode::MUL, Opcode::SCALAR_MUL) && !mad.has_extra_sources() &&
         fuse_into_dot(mad, product, Opcode::DOT2_ADD) && counted(mad.unit().statistics.dot2_fusions);
}

bool fuse_mad_dot2_to_dot3(IrInstruction& mad) {
  const Expression dot(mad, 3);
  // The addend must be 0 because a DOT3 has no source to carry it.
  return dot.is_pure(Opcode::DOT2_ADD) && source_is_float_literal(*dot, 3, 0) && fuse_into_dot(mad, dot, Opcode::DOT3);
}

}  // namespace tessu::compiler
