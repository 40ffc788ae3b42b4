// Integer sums, products, shifts and bit operations with a constant. All arithmetic wraps.
#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/ssa/simplify/rules/powers_of_two.h"
#include "compiler/ssa/simplify/rules/rule.h"

namespace tessu::compiler {
namespace {

Rewrite without_neutral_source(const Subject& s, Lanes lanes, uint32_t neutral) {
  for (int k : {1, 2}) {
    if (s.uniform_constant(k, lanes) == neutral) return Rewrite::move(s.operand(other_source(k)));
  }
  return {};
}

// x + 0 = x | 0 = x ^ 0 = x.  A move into a shared register would mean something else.
Rewrite zero_either_source(Subject& s, Lanes lanes) {
  return writes_sr_or_sbi(s.instruction) ? Rewrite() : without_neutral_source(s, lanes, 0);
}

// x << 0 = x >> 0 = x
Rewrite shift_by_zero(Subject& s, Lanes lanes) {
  return s.uniform_constant(2, lanes) == 0u ? Rewrite::move(s.operand(1)) : Rewrite();
}

// 1 * x = x
Rewrite mul_one(Subject& s, Lanes lanes) { return without_neutral_source(s, lanes, 1); }

// x * 2^n = x << n.  Putting sources in order has made a constant the first.
Rewrite mul_power_of_two(Subject& s, Lanes lanes) {
  for (int k : {2, 1}) {
    const uint32_t factor = s.uniform_constant(k, lanes).value_or(0);
    if (!is_power_of_two(factor)) continue;
    return Rewrite::binary(Opcode::SHIFT_LEFT, s.operand(other_source(k)),
                           s.literal(LiteralKey::of_int(trailing_zeros(factor))));
  }
  return {};
}

// A sum or a product of a value and a constant.
struct Form {
  IrOperand base;
  ChannelValues constants;
};

std::optional<Form> form_of(const Subject& s, Lanes lanes) {
  for (int k : {1, 2}) {
    const std::optional<ChannelValues> constants = s.constants(k, lanes);
    const IrOperand base = s.operand(other_source(k));
    if (constants && base.producer && base.swizzle.channel_lanes().covers(lanes) && !base.has_modifier()) {
      return Form{base, *constants};
    }
  }
  return {};
}

// A register that the program indexes, or that the hardware fixes, may hold something else by now.
bool lasts(const IrInstruction& value) {
  return regfile_index_kind(value.dest.file) == IndexKind::NONE && !value.has(InstructionFlag::FIXED_DESTINATION) &&
         !writes_sr_or_sbi(value);
}

// The lanes of the operand as y + c, where one add has computed them all.
std::optional<Form> offset_form_of(const Subject& s, const IrOperand& operand, Lanes lanes) {
  const auto writer_of = [&](int lane) { return find_component_writer(*operand.producer, operand.swizzle[lane]); };
  IrInstruction* const add = writer_of(lanes.first());
  if (!add || !add->is(Opcode::INT_ADD) || add->has_result_modifier()) return {};
  if (!all_of(lanes, [&](int lane) { return writer_of(lane) == add; })) return {};

  const Subject sum(s.numbering, s.numbering.state_of(*add));
  const Lanes channels = operand.swizzle.components(lanes);
  const std::optional<Form> form = sum.lanes().covers(channels) ? form_of(sum, channels) : std::nullopt;
  if (!form || !lasts(*form->base.producer)) return {};

  Form result{form->base.swizzled(operand.swizzle.restricted_to(lanes)), {}};
  for (int lane : lanes) result.constants[lane] = form->constants[operand.swizzle[lane]];
  return result;
}

// (y + a) + b = y + (a + b)
Rewrite merge_add_offsets(Subject& s, Lanes lanes) {
  const std::optional<Form> outer = s.enabled(Option::INTEGER_FORMS) ? form_of(s, lanes) : std::nullopt;
  std::optional<Form> inner = outer ? offset_form_of(s, outer->base, lanes) : std::nullopt;
  if (!outer || !inner) return {};

  for (int lane : lanes) inner->constants[lane] += outer->constants[lane];
  return Rewrite::binary(Opcode::INT_ADD, inner->base, s.literal(LiteralKind::INTEGER, inner->constants, lanes));
}

// (y + a) * b = y * b + a b.  The instruction stays the product, and a new one behind it adds.
Rewrite distribute_mul_over_add_offset(Subject& s, Lanes lanes) {
  IrInstruction& product = s.instruction;
  if (!s.enabled(Option::INTEGER_FORMS) || !can_hand_over_destination(product) || product.has_result_modifier()) {
    return {};
  }
  const std::optional<Form> outer = form_of(s, lanes);
  std::optional<Form> inner = outer ? offset_form_of(s, outer->base, lanes) : std::nullopt;
  if (!outer || !inner) return {};

  for (int lane : lanes) inner->constants[lane] *= outer->constants[lane];
  IrInstruction& sum = hand_over_destination(product, lanes);
  sum.rebuild(Opcode::INT_ADD, {product, s.literal(LiteralKind::INTEGER, inner->constants, lanes)});
  product.remove_merge_source();
  s.state.computed = {};
  return Rewrite::binary(Opcode::INT_MUL, inner->base, s.literal(LiteralKind::INTEGER, outer->constants, lanes));
}

constexpr Rule ADD_RULES[] = {
    {zero_either_source, Reach::WHOLE},
    {merge_add_offsets, Reach::WHOLE},
};

constexpr Rule SIGNED_MUL_RULES[] = {
    {distribute_mul_over_add_offset, Reach::WHOLE},
    {mul_one, Reach::WHOLE},
    {mul_power_of_two, Reach::ALWAYS_SPLITS},
};

constexpr Rule UNSIGNED_MUL_RULES[] = {
    {mul_one, Reach::WHOLE},
    {mul_power_of_two, Reach::ALWAYS_SPLITS},
};

constexpr Rule OR_RULES[] = {{zero_either_source, Reach::WHOLE}};
constexpr Rule SHIFT_RULES[] = {{shift_by_zero, Reach::WHOLE}};

}  // namespace

Rules integer_rules(Opcode opcode) {
  switch (opcode) {
    case Opcode::INT_ADD: return rules_of(ADD_RULES);
    case Opcode::INT_MUL: return rules_of(SIGNED_MUL_RULES);
    case Opcode::UINT_MUL: return rules_of(UNSIGNED_MUL_RULES);
    case Opcode::OR:
    case Opcode::XOR: return rules_of(OR_RULES);
    case Opcode::SHIFT_LEFT:
    case Opcode::SHIFT_RIGHT:
    case Opcode::SHIFT_RIGHT_ARITHMETIC: return rules_of(SHIFT_RULES);
    default: return {};
  }
}

}  // namespace tessu::compiler
