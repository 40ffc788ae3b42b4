/*
 * Reads sources whose values are known from literal definitions, and applies result modifiers to
 * folded values. Each source query goes through all_selected, which finds the literal behind the
 * operand and tests the channels picked by the swizzle; a missing literal or an undefined selected
 * channel makes it fail. Values returned already include the operand's own modifiers.
 */
#include "compiler/core/ir/constants.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

const LiteralChannels* literal_of(const IrOperand& operand) {
  return operand.producer && is_literal_definition(*operand.producer) ? &operand.producer->literal() : nullptr;
}

// Each of the given lanes that selects a channel selects a defined one, of which the predicate holds.
template <typename Predicate>
bool all_selected(const IrOperand& operand, Lanes lanes, Predicate holds) {
  const LiteralChannels* literal = literal_of(operand);
  return literal && all_of(lanes & operand.swizzle.channel_lanes(), [&](int lane) {
           const int channel = operand.swizzle[lane];
           return literal->defined.has(channel) && holds(lane, literal->keys[channel]);
         });
}

}  // namespace

float scale_value(int scale) {
  // Scale 2 gives 4 and -1 gives 0.5; the shift needs a magnitude below 31.
  return scale >= 0 ? static_cast<float>(1 << scale) : 1.0f / static_cast<float>(1 << -scale);
}

std::optional<int> scale_shift_code(float factor) {
  for (int scale : from_to(-MAX_OUTPUT_SCALE, MAX_OUTPUT_SCALE)) {
    // Powers of two are exact in a float, so plain equality suffices; 6 matches none.
    if (factor == scale_value(scale)) return scale;
  }
  return std::nullopt;
}

float apply_output_scale(const IrInstruction& instruction, float value) {
  return instruction.output_scale == 0 ? value : value * scale_value(instruction.output_scale);
}

float apply_saturate(const IrInstruction& instruction, float value) {
  if (!instruction.saturate) return value;
  // NaN passes through unchanged, as both comparisons are false.
  return value > 1.0f ? 1.0f : value < 0.0f ? 0.0f : value;
}

uint32_t apply_result_modifiers(const IrInstruction& instruction, uint32_t bits) {
  // Returning early keeps integer bits from being treated as a float.
  if (!instruction.has_result_modifier()) return bits;
  // Scaling comes first: 0.75 scaled by 2 saturates to 1, where the other order would leave 1.5.
  return bits_of(apply_saturate(instruction, apply_output_scale(instruction, float_of(bits))));
}

std::optional<LiteralKey> source_constant(const IrOperand& operand, int lane) {
  return source_common_constant(operand, Lanes::only(lane));
}

std::optional<ChannelValues> source_constant_values(const IrOperand& operand, Lanes lanes) {
  ChannelValues values{};
  const bool known = all_selected(operand, lanes, [&](int lane, LiteralKey key) {
    // Lanes that select no channel are not visited and stay zero, even in a successful answer.
    values[lane] = operand.apply_modifiers(key.bits);
    return true;
  });
  return known ? std::optional(values) : std::nullopt;
}

std::optional<LiteralKey> source_common_constant(const IrOperand& operand, Lanes lanes) {
  LiteralKey common;
  const bool shared = all_selected(operand, lanes, [&](int, LiteralKey key) {
    if (common.kind == LiteralKind::NONE) common = key;
    const bool both_float_zeros =
        is_signed_zero(key.bits | common.bits) && key.kind == LiteralKind::FLOAT && common.kind == LiteralKind::FLOAT;
    return key.bits == common.bits || both_float_zeros;
  });
  // The kind is still NONE when no lane selected a channel, so an empty match is not taken for a
  // constant.
  if (!shared || common.kind == LiteralKind::NONE) return std::nullopt;
  return LiteralKey{common.kind, operand.apply_modifiers(common.bits)};
}

bool source_is_nonnegative_float(const IrOperand& operand) {
  return all_selected(operand, ALL_LANES, [](int, LiteralKey key) {
    // Judges the literal before the operand's modifiers. Negative zero passes.
    return key.kind == LiteralKind::FLOAT && (is_signed_zero(key.bits) || (key.bits & SIGN_BIT) == 0);
  });
}

}  // namespace tessu::compiler
