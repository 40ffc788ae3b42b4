// The fog of a draw, decided in one place for both of its programs.
//
// Vertex fog computes a factor at each vertex and interpolates it. Table fog interpolates the depth and computes the
// factor at each pixel. Either way the pixel program blends:  colour = fog colour + factor (colour - fog colour).
#pragma once

#include <cstdint>

#include "driver/state/matrix.h"
#include "driver/state/pipeline_state.h"

namespace tessu::fft {

enum class FogKind : uint8_t { NONE, VERTEX, TABLE };

enum class FogCurve : uint8_t {
  SPECULAR_ALPHA,       // The vertex brings its own factor.
  EXPONENTIAL,          // e^(offset d)
  EXPONENTIAL_SQUARED,  // e^(offset d^2)
  LINEAR,               // scale + offset d
};

// Vertex fog measures in eye space, table fog in clip space.
enum class FogDistance : uint8_t { Z, RANGE, W };

// One byte, because it goes into program keys. All zero without fog.
struct Fog {
  FogKind kind : 2;
  FogCurve curve : 2;
  FogDistance distance : 4;
};

// There is none when both a vertex mode and a table mode are set, or when the mode is unknown.
Fog fog_of(const PipelineState& state);

// (start, scale, offset, end)
Vector4 fog_parameters(const PipelineState& state);

}  // namespace tessu::fft
