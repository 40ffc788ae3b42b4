// Sums, products, maxima and minima. Unless the target is strict, 0 * x is 0 and x - x is 0 for every x.
#include <cmath>

#include "compiler/core/ir/constants.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/ssa/simplify/rules/rule.h"
#include "compiler/ssa/simplify/subject/classification.h"

namespace tessu::compiler {
namespace {

Rewrite zero() { return Rewrite::constant(LiteralKey::of_float(0.0f)); }

// x + -x = 0
Rewrite add_negated_self(Subject& s, Lanes lanes) {
  // A strict target must keep the sum, because infinity plus -infinity is NaN.
  return !s.is_strict() && s.are_opposite(1, 2, lanes) ? zero() : Rewrite();
}

// 0 + x = x
Rewrite add_zero(Subject& s, Lanes lanes) {
  for (int k : {1, 2}) {
    // Strictness matters even here: 0 + -0 is +0, while a move would deliver -0.
    if (!s.is_strict() && s.is_zero(k, lanes)) return Rewrite::move(s.operand(other_source(k)));
  }
  return {};
}

// x + x = 2 x
Rewrite add_self(Subject& s, Lanes lanes) {
  // The 1 counts doublings, so it asks for a scale of 2.
  if (!s.enabled(Option::SIMPLIFY_TO_SCALE) || !s.accepts_scale(1) || !s.are_equal(1, 2, lanes)) return {};
  return Rewrite::move(s.operand(2)).doubled(1);
}

// True for an IEEE opcode on a strict target, where 0 * infinity is NaN and a zero may carry a
// sign. The plain MUL and MAD give up zeros even on a strict target.
bool keeps_zeros(const Subject& s) { return s.instruction.is(Opcode::MUL_IEEE, Opcode::MAD_IEEE) && s.is_strict(); }

bool has_zero_factor(const Subject& s, Lanes lanes) {
  // One source must be zero in all the lanes: (0, 3) * (5, 0) is zero throughout, yet neither
  // source qualifies.
  return !keeps_zeros(s) && (s.is_zero(1, lanes) || s.is_zero(2, lanes));
}

// The product, when one of its factors is `unit`: 1 or -1.
std::optional<IrOperand> product_with(const Subject& s, Lanes lanes, float unit) {
  for (int k : {1, 2}) {
    // All lanes need the same unit, since the sign goes onto the whole remaining operand; (1, -1)
    // matches neither 1 nor -1.
    if (s.is(k, lanes, unit)) return s.operand(other_source(k)).negated_if(unit < 0);
  }
  return {};
}

// 0 * x = 0
Rewrite mul_zero(Subject& s, Lanes lanes) { return has_zero_factor(s, lanes) ? zero() : Rewrite(); }

// 1 * x = x,  -1 * x = -x
template <int UNIT>
Rewrite mul_unit(Subject& s, Lanes lanes) {
  // Multiplying by a unit is exact, for infinities too, so no strictness test is needed. Nor does
  // this depend on the scale option, unlike the power-of-two rule.
  const std::optional<IrOperand> product = product_with(s, lanes, UNIT);
  return product ? Rewrite::move(*product) : Rewrite();
}

// +-2^n * x = +-x, scaled
Rewrite mul_power_of_two(Subject& s, Lanes lanes) {
  if (!s.enabled(Option::SIMPLIFY_TO_SCALE)) return {};
  for (int k : {1, 2}) {
    const std::optional<uint32_t> factor = s.uniform_constant(k, lanes);
    // The scale carries only the magnitude and the sign moves to the other operand: -4 * x becomes
    // -x doubled twice. One scale serves every lane, so the factor must be uniform.
    const std::optional<int> doublings = factor ? scale_shift_code(std::fabs(float_of(*factor))) : std::nullopt;
    if (!doublings || !s.accepts_scale(*doublings)) continue;
    return Rewrite::move(s.operand(other_source(k)).negated_if(float_of(*factor) < 0)).doubled(*doublings);
  }
  return {};
}

// Keeps the mad's treatment of zero times infinity when its multiply is taken out or folded alone.
Opcode multiply_of(const IrInstruction& mad) { return mad.is(Opcode::MAD_IEEE) ? Opcode::MUL_IEEE : Opcode::MUL; }

// 0 * x + z = z
Rewrite mad_zero_factor(Subject& s, Lanes lanes) {
  return has_zero_factor(s, lanes) ? Rewrite::move(s.operand(3)) : Rewrite();
}

// x * y + 0 = x * y
Rewrite mad_zero_addend(Subject& s, Lanes lanes) {
  // A product of -0 plus 0 gives +0, but the bare product stays -0, hence the test for strict
  // IEEE.
  if (keeps_zeros(s) || !s.is_zero(3, lanes)) return {};
  return Rewrite::binary(multiply_of(s.instruction), s.operand(1), s.operand(2));
}

// +-1 * x + z = +-x + z
template <int UNIT>
Rewrite mad_unit_factor(Subject& s, Lanes lanes) {
  const std::optional<IrOperand> product = product_with(s, lanes, UNIT);
  return product ? Rewrite::binary(Opcode::ADD, *product, s.operand(3)) : Rewrite();
}

// a * b + z = (a b) + z,  where the program has a literal of the product
Rewrite mad_constant_product(Subject& s, Lanes lanes) {
  const std::optional<ChannelValues> a = s.constants(1, lanes), b = s.constants(2, lanes);
  if (!a || !b) return {};
  ChannelValues products{};
  for (int lane : lanes) {
    // With factors 2 and 3 the lane becomes 6, leaving 6 + z.
    products[lane] = fold_component(multiply_of(s.instruction), (*a)[lane], (*b)[lane]).value_or(UNKNOWN_CHANNEL_VALUE);
  }
  const std::optional<IrOperand> product = s.find_literal(products, lanes);
  return product ? Rewrite::binary(Opcode::ADD, *product, s.operand(3)) : Rewrite();
}

// max(x, y) = x  where the signs say that x >= y;  likewise min
Rewrite extremum_by_sign(Subject& s, Lanes lanes) {
  // The kinds include equality because on a tie either source will do: |x| wins max(|x|, 0) even
  // where x is 0.
  const CompareKind wins = s.instruction.is(Opcode::MAX) ? CompareKind::GREATER_EQUAL : CompareKind::LESS_EQUAL;
  for (int k : {1, 2}) {
    const bool always_wins = all_of(lanes, [&](int lane) {
      // Comparing the optional with true rejects an undecided lane as well as a lost one.
      return decide_compare(source_sign_class(s, k, lane), wins, source_sign_class(s, other_source(k), lane)) == true;
    });
    if (always_wins) return Rewrite::move(s.operand(k));
  }
  return {};
}

// max(x, x) = min(x, x) = x
Rewrite extremum_of_same(Subject& s, Lanes lanes) {
  return s.are_equal(1, 2, lanes) ? Rewrite::move(s.operand(1)) : Rewrite();
}

// max(x, -x) = |x|,  min(x, -x) = -|x|.  Constants of one sign need no absolute value.
Rewrite extremum_of_opposites(Subject& s, Lanes lanes) {
  if (!s.are_opposite(1, 2, lanes)) return {};
  // The absolute value discards any negation on source 1, so max(-x, x) also gives |x|.
  IrOperand result = s.operand(1).abs().negated_if(s.instruction.is(Opcode::MIN));
  for (const uint32_t sign : {0u, SIGN_BIT}) {
    const bool all_have_it = all_of(lanes, [&](int lane) {
      // The bits are read without the source's modifiers, because the operand returned below drops
      // them as well.
      const std::optional<uint32_t> bits = s.bits_of_number(s.unmodified_number(1, lane));
      return bits && (*bits & SIGN_BIT) == sign;
    });
    if (!all_have_it) continue;
    result.absolute = false;
    // For x = (-3, -2) the sign bit is set throughout, so |x| is just -x: max gives -x = (3, 2),
    // and min, negated twice, gives x itself.
    return Rewrite::move(result.negated_if(sign != 0));
  }
  // With mixed or unknown signs the absolute value has to stay, which only some targets permit
  // here.
  return s.target().traits.allows_compare_folding ? Rewrite::move(result) : Rewrite();
}

constexpr Rule ADD_RULES[] = {
    {add_negated_self, Reach::MAY_SPLIT},
    {add_zero, Reach::MAY_SPLIT},
    {add_self, Reach::MAY_SPLIT},
};

constexpr Rule MUL_RULES[] = {
    {mul_zero, Reach::MAY_SPLIT},
    {mul_unit<1>, Reach::MAY_SPLIT},
    {mul_unit<-1>, Reach::WHOLE},
    {mul_power_of_two, Reach::MAY_SPLIT},
};

constexpr Rule MAD_RULES[] = {
    {mad_zero_factor, Reach::MAY_SPLIT},    {mad_zero_addend, Reach::MAY_SPLIT},
    {mad_unit_factor<1>, Reach::MAY_SPLIT}, {mad_unit_factor<-1>, Reach::MAY_SPLIT},
    {mad_constant_product, Reach::WHOLE},
};

constexpr Rule EXTREMUM_RULES[] = {
    {extremum_by_sign, Reach::WHOLE},
    {extremum_of_same, Reach::MAY_SPLIT},
    {extremum_of_opposites, Reach::WHOLE},
};

}  // namespace

Rules float_rules(Opcode opcode) {
  // Plain and IEEE opcodes can share a table because keeps_zeros and multiply_of look at the
  // opcode wherever the two differ.
  switch (opcode) {
    case Opcode::ADD:
    case Opcode::SCALAR_ADD: return rules_of(ADD_RULES);
    case Opcode::MUL:
    case Opcode::MUL_IEEE: return rules_of(MUL_RULES);
    case Opcode::MAD:
    case Opcode::MAD_IEEE: return rules_of(MAD_RULES);
    case Opcode::MAX:
    case Opcode::MIN: return rules_of(EXTREMUM_RULES);
    default: return {};
  }
}

}  // namespace tessu::compiler
