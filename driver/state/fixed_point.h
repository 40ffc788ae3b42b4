// Signed 16.16 numbers, and the conversion from float to integer that is defined for every float.
#pragma once

#include <cstdint>

namespace tessu {

constexpr int32_t FIXED_ONE = 1 << 16;

// Rounds towards zero and saturates. NaN gives 0.
constexpr int32_t saturating_integer(float value) {
  constexpr float LIMIT = 0x1p31f;
  if (value >= LIMIT) return INT32_MAX;
  if (value > -LIMIT) return static_cast<int32_t>(value);
  return value <= -LIMIT ? INT32_MIN : 0;
}

constexpr float fixed_to_float(int32_t fixed) { return static_cast<float>(fixed) * (1.0f / FIXED_ONE); }
constexpr int32_t float_to_fixed(float value) { return saturating_integer(value * FIXED_ONE); }

}  // namespace tessu
