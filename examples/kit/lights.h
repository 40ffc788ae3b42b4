// The runtime's light and material records, for the usual cases.
#pragma once

#include "platform/include/d3dm/types.h"

namespace tessu::examples {

constexpr LightRecord sunlight(const Colour& colour, const Vector3& direction) {
  return {LightType::DIRECTIONAL, colour, colour, {}, {}, direction};
}

// Its light has halved at the given distance.
constexpr LightRecord lamp(const Colour& colour, const Vector3& position, float reach) {
  return {LightType::POINT, colour, colour, {}, position, {}, 100 * reach, {1, 0, 1 / (reach * reach)}};
}

// The higher the power, the smaller its white highlights.
constexpr MaterialRecord glossy(const Colour& colour, float power) { return {colour, colour, {1, 1, 1, 1}, power}; }
constexpr MaterialRecord matt(const Colour& colour) { return {colour, colour, {}, 1}; }

}  // namespace tessu::examples
