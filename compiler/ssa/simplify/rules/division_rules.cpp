// Unsigned quotients and remainders by a constant, by the method of Granlund and Montgomery: for a suitable m and s,
//
//   x / d = (x * m) >> (32 + s)   for every 32-bit x
#include "compiler/ssa/simplify/rules/powers_of_two.h"
#include "compiler/ssa/simplify/rules/rule.h"

namespace tessu::compiler {
namespace {

constexpr int WORD_BITS = 32;
constexpr uint64_t WORD_RANGE = uint64_t{1} << WORD_BITS;
constexpr int32_t ALL_ONES = -1;

struct Multiplier {
  uint64_t m;  // of up to 33 bits
  int shift;
};

// For dividends of `precision` bits, and a divisor that is no power of two.
Multiplier choose_division_multiplier(uint32_t d, int precision) {
  const int ceiling_log = WORD_BITS - __builtin_clz(d);
  // 2^(32 + log) needs 65 bits for the largest divisors, so 2^32 d is taken out of it before dividing.
  const uint64_t excess = ((uint64_t{1} << ceiling_log) - d) << WORD_BITS;
  uint64_t low = WORD_RANGE + excess / d;
  uint64_t high = WORD_RANGE + (excess + (uint64_t{1} << (WORD_BITS + ceiling_log - precision))) / d;

  int shift = ceiling_log;
  for (; shift > 0 && low / 2 < high / 2; --shift) {
    low /= 2;
    high /= 2;
  }
  return {high, shift};
}

// Writes code for some lanes in front of the division, each step into a temporary of its own.
class Lowering {
 public:
  Lowering(Subject& s, Lanes lanes) : s_(s), lanes_(lanes) {}

  IrOperand quotient(const IrOperand& x, uint32_t d) {
    if (is_power_of_two(d)) return shifted(x, trailing_zeros(d));

    const Multiplier whole = choose_division_multiplier(d, WORD_BITS);
    if (whole.m < WORD_RANGE) return shifted(high_product(x, whole), whole.shift);

    // With the factors of two shifted out first, the dividend is shorter and so is the multiplier.
    if (const int twos = trailing_zeros(d); twos > 0) {
      const Multiplier odd = choose_division_multiplier(d >> twos, WORD_BITS - twos);
      return shifted(high_product(shifted(x, twos), odd), odd.shift);
    }

    // The 33rd bit of m adds x to the high product t, and  (x + t) / 2 = (x - t) / 2 + t  cannot overflow.
    const IrOperand t = high_product(x, whole);
    const IrOperand mean = all_lanes(Opcode::INT_ADD, shifted(all_lanes(Opcode::INT_SUBTRACT, x, t), 1), t);
    return shifted(mean, whole.shift - 1);
  }

  IrOperand product(const IrOperand& x, uint32_t factor) { return by_lane(Opcode::UINT_MUL, x, factor); }

 private:
  IrOperand shifted(const IrOperand& x, int count) { return count == 0 ? x : by_lane(Opcode::SHIFT_RIGHT, x, count); }

  IrOperand high_product(const IrOperand& x, Multiplier by) {
    return by_lane(Opcode::UINT_MUL_HIGH, x, static_cast<uint32_t>(by.m));
  }

  IrOperand all_lanes(Opcode opcode, const IrOperand& a, const IrOperand& b) {
    return s_.emit(s_.unit.new_instruction(opcode, lanes_, {a, b}));
  }

  // The multiplier and the shifter take one lane at a time.
  IrOperand by_lane(Opcode opcode, const IrOperand& x, uint32_t constant) {
    const IrOperand literal = s_.literal({LiteralKind::INTEGER, constant});
    IrOperand result;
    for (int lane : lanes_) {
      IrInstruction& step =
          s_.unit.new_instruction(opcode, Lanes::only(lane), {x.swizzled(Swizzle::replicate(lane)), literal});
      if (result.producer) step.set_merge_source(*result.producer);
      result = s_.emit(step);
    }
    return result;
  }

  Subject& s_;
  Lanes lanes_;
};

std::optional<uint32_t> divisor_of(const Subject& s, Lanes lanes) {
  return s.enabled(Option::DIVISION_BY_CONSTANTS) ? s.uniform_constant(2, lanes) : std::nullopt;
}

// x / 0 = all ones,  x / 1 = x
Rewrite divide_by_constant(Subject& s, Lanes lanes) {
  const std::optional<uint32_t> d = divisor_of(s, lanes);
  if (!d) return {};
  if (*d == 0) return Rewrite::constant(LiteralKey::of_int(ALL_ONES));
  return Rewrite::move(Lowering(s, lanes).quotient(s.operand(1), *d));
}

// x % 0 = all ones,  x % 1 = 0,  x % 2^n = x & (2^n - 1),  x % d = x - x / d * d
Rewrite remainder_by_constant(Subject& s, Lanes lanes) {
  const std::optional<uint32_t> d = divisor_of(s, lanes);
  if (!d) return {};
  if (*d <= 1) return Rewrite::constant(LiteralKey::of_int(*d == 0 ? ALL_ONES : 0));

  const IrOperand x = s.operand(1);
  if (is_power_of_two(*d)) return Rewrite::binary(Opcode::AND, x, s.literal({LiteralKind::INTEGER, *d - 1}));
  Lowering code(s, lanes);
  return Rewrite::binary(Opcode::INT_SUBTRACT, x, code.product(code.quotient(x, *d), *d));
}

constexpr Rule DIVIDE_RULES[] = {{divide_by_constant, Reach::ALWAYS_SPLITS}};
constexpr Rule REMAINDER_RULES[] = {{remainder_by_constant, Reach::ALWAYS_SPLITS}};

}  // namespace

Rules division_rules(Opcode opcode) {
  if (opcode == Opcode::UINT_DIVIDE) return rules_of(DIVIDE_RULES);
  return opcode == Opcode::UINT_REMAINDER ? rules_of(REMAINDER_RULES) : Rules();
}

}  // namespace tessu::compiler
