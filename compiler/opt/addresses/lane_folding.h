// Folds one lane of an instruction, for passes that know values by other means than value numbering.
#pragma once

#include <optional>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/opcodes/folding.h"

namespace tessu::compiler {

// `known(operand, lane)` answers the bits that the operand delivers in a lane, modifiers applied, or nothing.
template <typename Known>
std::optional<uint32_t> fold_lane(const IrInstruction& instruction, int lane, Known known) {
  uint32_t values[3] = {};
  if (instruction.source_count() > 3) return std::nullopt;
  for (int k : instruction.source_indices()) {
    const std::optional<uint32_t> value = known(instruction.source(k), source_lane(instruction, k, lane));
    if (!value) return std::nullopt;
    values[k - 1] = *value;
  }
  if (instruction.is(Opcode::SINE, Opcode::COSINE)) values[0] = bits_of(instruction.unit().target().map_angle_constant(float_of(values[0])));
  const std::optional<uint32_t> result = instruction.is(OpcodeCategory::COPY) ? values[0] : fold_component(instruction.opcode(), values[0], values[1], values[2]);
  return result ? std::optional(apply_result_modifiers(instruction, *result)) : std::nullopt;
}

}  // namespace tessu::compiler
