// Arithmetic on known channel values as an instruction's modifiers do it, and what a source reads from a literal.
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

inline constexpr int MAX_OUTPUT_SCALE = 3;

// 2^scale, and the scale of a factor that has one.
float scale_value(int scale);
std::optional<int> scale_shift_code(float factor);

float apply_output_scale(const IrInstruction& instruction, float value);
float apply_saturate(const IrInstruction& instruction, float value);
// Both, in that order. Bits that no modifier touches come back as they are, whatever they stand for.
uint32_t apply_result_modifiers(const IrInstruction& instruction, uint32_t bits);

// The rest look at the operand's producer, and answer nothing or false unless that is a literal definition.

// What one lane reads, after the operand's modifiers.
std::optional<LiteralKey> source_constant(const IrOperand& operand, int lane);
// What the given lanes read, after the operand's modifiers. Other lanes, and those that select nothing, give 0.
std::optional<ChannelValues> source_constant_values(const IrOperand& operand, Lanes lanes);
// The one value that all the given lanes read, after the operand's modifiers. +0.0 and -0.0 count as one.
std::optional<LiteralKey> source_common_constant(const IrOperand& operand, Lanes lanes);
// No lane reads anything but a float that is zero or positive, before the operand's modifiers.
bool source_is_nonnegative_float(const IrOperand& operand);

}  // namespace tessu::compiler
