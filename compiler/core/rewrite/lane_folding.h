// Folds one lane of an instruction, for any pass that has a way of knowing what its sources deliver.
#pragma once

#include <optional>

#include "compiler/core/ir/channel_flow.h"

namespace tessu::compiler {

inline constexpr int MAX_FOLDED_SOURCES = 3;
using FoldedSources = std::array<uint32_t, MAX_FOLDED_SOURCES>;

// How many of its sources decide a lane of the result; 0 when they cannot.
int folded_source_count(const IrInstruction& instruction);
// What the operation makes of them, and what its result modifiers make of that. Nothing where there is no one answer.
std::optional<uint32_t> fold_operation(const IrInstruction& instruction, FoldedSources values);
std::optional<uint32_t> fold_result_modifiers(const IrInstruction& instruction, std::optional<uint32_t> bits);

// Before the result modifiers. `delivered(k)` answers the bits that source k gives to the lane, or nothing.
template <typename Delivered>
std::optional<uint32_t> fold_sources(const IrInstruction& instruction, Delivered delivered) {
  const int count = folded_source_count(instruction);
  if (count == 0) return {};
  FoldedSources values{};
  for (int k : from_to(1, count)) {
    const std::optional<uint32_t> bits = delivered(k);
    if (!bits) return {};
    values[k - 1] = *bits;
  }
  return fold_operation(instruction, values);
}

// After them. `known(operand, lane)` answers the bits that the operand delivers in a lane, or nothing.
template <typename Known>
std::optional<uint32_t> fold_lane(const IrInstruction& instruction, int lane, Known known) {
  const auto delivered = [&](int k) { return known(instruction.source(k), source_lane(instruction, k, lane)); };
  return fold_result_modifiers(instruction, fold_sources(instruction, delivered));
}

// The register that an indexed copy stands for when its index has these bits. Beyond the constants it is the first.
int indexed_register(const IrInstruction& copy, uint32_t index);

}  // namespace tessu::compiler
