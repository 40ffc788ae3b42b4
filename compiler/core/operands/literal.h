// The value of one channel of a constant register.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/core/operands/channels.h"
#include "compiler/include/bits.h"

namespace tessu::compiler {

// Stands where the bits of a channel are not determined. A computed value with these bits counts as undetermined too.
inline constexpr uint32_t UNKNOWN_CHANNEL_VALUE = 0x7ffffffe;
inline constexpr uint32_t SIGN_BIT = 0x80000000;

constexpr bool is_signed_zero(uint32_t bits) { return (bits & ~SIGN_BIT) == 0; }

using ChannelValues = std::array<uint32_t, LANE_COUNT>;

enum class LiteralKind : uint8_t {
  NONE = 0,
  REFERENCE = 1,  // a value that only the driver knows: a code in the low half, its argument in the high half
  FLOAT = 2,
  INTEGER = 3,
  BOOLEAN = 4,
  LOOP_PARAMS = 5,  // a loop count that the driver works out from other constants
};

struct LiteralKey {
  LiteralKind kind = LiteralKind::NONE;
  uint32_t bits = 0;

  static LiteralKey of_float(float value) { return {LiteralKind::FLOAT, bits_of(value)}; }
  static constexpr LiteralKey of_int(int32_t value) { return {LiteralKind::INTEGER, static_cast<uint32_t>(value)}; }
  static constexpr LiteralKey reference(uint16_t code, uint16_t argument) {
    return {LiteralKind::REFERENCE, code | uint32_t{argument} << 16};
  }

  float as_float() const { return float_of(bits); }
  constexpr int32_t as_int() const { return static_cast<int32_t>(bits); }

  constexpr bool operator==(const LiteralKey& other) const { return kind == other.kind && bits == other.bits; }
  constexpr bool operator!=(const LiteralKey& other) const { return !(*this == other); }
};

using LiteralKeys = std::array<LiteralKey, LANE_COUNT>;

}  // namespace tessu::compiler
