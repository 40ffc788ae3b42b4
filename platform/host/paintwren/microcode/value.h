// What a register holds: four floats, and which of them anything has written.
#pragma once

#include <array>
#include <cstdint>

namespace tessu::host::gpu {

enum Lane : uint8_t { X, Y, Z, W };
constexpr int LANE_COUNT = 4;

using Float4 = std::array<float, LANE_COUNT>;

// One bit for each lane, x lowest.
using Lanes = uint8_t;
constexpr Lanes NO_LANES = 0;
constexpr Lanes ALL_LANES = 0xf;

constexpr Lanes lane_bit(int lane) { return static_cast<Lanes>(1 << lane); }
constexpr bool has_lane(Lanes lanes, int lane) { return (lanes & lane_bit(lane)) != 0; }

// One lane of a value. What is computed from an undefined number is undefined.
struct Scalar {
  float number = 0;
  bool defined = false;
};

struct Value {
  Float4 lanes{};
  Lanes defined = NO_LANES;

  static constexpr Value of(const Float4& lanes) { return {lanes, ALL_LANES}; }
  static constexpr Value splat(Scalar scalar) {
    return {{scalar.number, scalar.number, scalar.number, scalar.number}, scalar.defined ? ALL_LANES : NO_LANES};
  }

  constexpr Scalar operator[](int lane) const { return {lanes[lane], has_lane(defined, lane)}; }

  // Takes the lanes of `mask` from `other` and keeps the rest.
  constexpr void merge(const Value& other, Lanes mask) {
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
      if (has_lane(mask, lane)) lanes[lane] = other.lanes[lane];
    }
    defined = (defined & ~mask) | (other.defined & mask);
  }
};

}  // namespace tessu::host::gpu
