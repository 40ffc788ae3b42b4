// Dot products with a constant vector. Their lanes are those that they read, whichever they write.
#include <cmath>

#include "compiler/core/ir/constants.h"
#include "compiler/ssa/simplify/rules/rule.h"

namespace tessu::compiler {
namespace {

Lanes terms_of(const Subject& s) { return s.state.source(1).lanes; }

// x . (0, 1, 0, 0) = x.y,  and for three terms also  x . (0, 2^n, 0) = x.y, scaled
Rewrite dot_unit_vector(Subject& s, Lanes /*written*/) {
  for (int k : {2, 1}) {
    for (int axis : terms_of(s)) {
      const std::optional<uint32_t> length = s.constant(k, axis);
      if (!length || !s.is(k, terms_of(s) - Lanes::only(axis), 0.0f)) continue;

      const std::optional<int> doublings = scale_shift_code(float_of(*length));
      if (!doublings || (*doublings != 0 && (s.instruction.is(Opcode::DOT4) || !s.accepts_scale(*doublings)))) continue;
      return Rewrite::move(s.operand(other_source(k)).swizzled(Swizzle::replicate(axis))).doubled(*doublings);
    }
  }
  return {};
}

// x . (+-2^n, +-2^n, ...) = +-x . (1, 1, ...), scaled
Rewrite dot_uniform_scale(Subject& s, Lanes /*written*/) {
  for (int k : {1, 2}) {
    const std::optional<uint32_t> factor = s.uniform_constant(k, terms_of(s));
    const int doublings = factor ? scale_shift_code(std::fabs(float_of(*factor))).value_or(0) : 0;
    if (doublings == 0 || !s.accepts_scale(doublings)) continue;

    const IrOperand x = s.operand(other_source(k)).negated_if(float_of(*factor) < 0);
    return Rewrite::binary(s.instruction.opcode(), s.literal(LiteralKey::of_float(1.0f)), x).doubled(doublings);
  }
  return {};
}

// x . (a, b, c, 0) = x.xyz . (a, b, c)
Rewrite dot_without_fourth_term(Subject& s, Lanes /*written*/) {
  if (!s.is(1, Lanes("w"), 0.0f) && !s.is(2, Lanes("w"), 0.0f)) return {};
  return Rewrite::binary(Opcode::DOT3, s.operand(1), s.operand(2));
}

constexpr Rule DOT3_RULES[] = {
    {dot_unit_vector, Reach::WHOLE},
    {dot_uniform_scale, Reach::WHOLE},
};

constexpr Rule DOT4_RULES[] = {
    {dot_unit_vector, Reach::WHOLE},
    {dot_uniform_scale, Reach::WHOLE},
    {dot_without_fourth_term, Reach::WHOLE},
};

}  // namespace

Rules dot_product_rules(Opcode opcode) {
  if (opcode == Opcode::DOT3) return rules_of(DOT3_RULES);
  return opcode == Opcode::DOT4 ? rules_of(DOT4_RULES) : Rules();
}

}  // namespace tessu::compiler
