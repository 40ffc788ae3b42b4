// The two sizes of word in a program, and the fields that they are made of.
#pragma once

#include "compiler/include/bits.h"

namespace tessu::compiler::velkor {

// WIDTH bits from bit FIRST of the word's 32-bit part PART.
template <int PART_, int FIRST, int WIDTH>
struct Field : BitField<FIRST, WIDTH> {
  static constexpr int PART = PART_;

  static constexpr bool holds(int value) { return value >= 0 && value < 1 << WIDTH; }
};

template <int BYTES_>
struct MachineWord {
  static constexpr int BYTES = BYTES_;

  template <typename F>
  constexpr uint32_t get() const {
    return F::get(parts[F::PART]);
  }
  // Keeps as many low bits of the value as the field has.
  template <typename F, typename T>
  constexpr MachineWord& set(T value) {
    F::set(parts[F::PART], static_cast<uint32_t>(value));
    return *this;
  }

  uint32_t parts[(BYTES + 3) / 4] = {};
};

using FlowWord = MachineWord<6>;
using AluFetchWord = MachineWord<12>;

enum class PredicateMode : uint8_t { ALWAYS = 0, WHEN_FALSE = 2, WHEN_TRUE = 3 };

// A swizzle names each lane's channel by its distance from the lane, so that the identity is all zeros.
constexpr uint32_t lane_code(int lane, int channel) { return static_cast<uint32_t>(channel - lane) & 3; }

}  // namespace tessu::compiler::velkor
