/*
 * Evaluates one lane of an instruction on raw 32-bit values in two steps, first the operation and
 * then the result modifiers. An empty answer from either step means that the lane is not known and
 * must not be folded.
 */
#include "compiler/core/rewrite/lane_folding.h"

#include <cmath>

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/opcodes/folding.h"

namespace tessu::compiler {
namespace {

double whole_number(uint32_t bits, IndexConversion conversion) {
  if (conversion == IndexConversion::NONE) return static_cast<int32_t>(bits);
  // An index of 2.7 gives floor(3.2) = 3 with ROUND, and 2 without the added half.
  return std::floor(float_of(bits) + (conversion == IndexConversion::ROUND ? 0.5f : 0.0f));
}

}  // namespace

int folded_source_count(const IrInstruction& instruction) {
  // The third source of a division is its own result.
  const int count = instruction.is(Opcode::UINT_DIVIDE, Opcode::UINT_REMAINDER) ? 2 : instruction.source_count();
  // Zero makes fold_sources give up, here for more sources than FoldedSources holds or for a
  // compare without a second operand.
  return count > MAX_FOLDED_SOURCES || (instruction.info().is_float_compare() && count < 2) ? 0 : count;
}

std::optional<uint32_t> fold_operation(const IrInstruction& instruction, FoldedSources values) {
  if (instruction.is(OpcodeCategory::COPY)) return values[0];
  if (instruction.is(Opcode::SINE, Opcode::COSINE)) {
    values[0] = bits_of(instruction.unit().target().map_angle_constant(float_of(values[0])));
  }
  return fold_component(instruction.opcode(), values[0], values[1], values[2]);
}

// What a saturate makes of a NaN is for the hardware to say.
std::optional<uint32_t> fold_result_modifiers(const IrInstruction& instruction, std::optional<uint32_t> bits) {
  if (!bits || *bits == UNKNOWN_CHANNEL_VALUE || (instruction.saturate && std::isnan(float_of(*bits)))) return {};
  return apply_result_modifiers(instruction, *bits);
}

int indexed_register(const IrInstruction& copy, uint32_t index) {
  // Summed in double, so a large index cannot overflow an int. A NaN fails both comparisons below
  // and gives register 0.
  const double number = whole_number(index, copy.index.conversion) + copy.dest.index_value;
  return number >= 0 && number < copy.unit().target().limits.float_constant_limit ? static_cast<int>(number) : 0;
}

}  // namespace tessu::compiler
