/*
 * Chooses the kind, curve and distance of a draw's fog from the render states, and computes the
 * constants that go with them. fog_parameters asks fog_of for the curve, so the constants always
 * fit the choice.
 */
#include "fixedfunction/common/fog.h"

namespace tessu::fft {
namespace {

// Then w is 1 everywhere, and only z tells how far away a pixel is.
bool is_affine(const TransformRecord& projection) {
  const Matrix matrix = convert_matrix_to_float(projection);
  for (int row = 0; row < 4; ++row) {
    // A clip-space w is a position's product with the fourth column, which must be exactly 0, 0,
    // 0, 1. A perspective projection puts z into w and fails here.
    if (matrix.m[row][3] != IDENTITY_MATRIX.m[row][3]) return false;
  }
  return true;
}

// The cast relies on the modes and the curves having the same numbers, with NONE standing for
// SPECULAR_ALPHA.
FogCurve curve_of(FogMode mode) { return static_cast<FogCurve>(mode); }

Vector4 linear_parameters(FogKind kind, float start, float end) {
  constexpr float STEEPEST_SLOPE = 1e10f;
  if (start == end && kind == FogKind::VERTEX) return {start, 1, 1, end};
  // The factor is (end - d) / (end - start), rewritten as scale + offset d. From 10 to 50 the
  // slope is 0.025, the scale 1.25 and the offset -0.025, so a distance of 30 gives 0.5. An equal
  // start and end would divide by zero, so table fog takes a fixed slope that is almost a step.
  const float slope = start == end ? STEEPEST_SLOPE : 1 / (end - start);
  return {start, end * slope, -slope, end};
}

}  // namespace

Fog fog_of(const PipelineState& state) {
  const RenderStates& states = state.render_states;
  if (!states.is_on(RenderState::FOG_ENABLE)) return {};

  const auto vertex_mode = states.as<FogMode>(RenderState::FOG_VERTEX_MODE);
  const auto table_mode = states.as<FogMode>(RenderState::FOG_TABLE_MODE);
  // With both modes NONE the draw also comes here, and curve_of makes that SPECULAR_ALPHA. An
  // unknown mode fails both comparisons with LINEAR and ends without fog.
  if (table_mode == FogMode::NONE && vertex_mode <= FogMode::LINEAR) {
    // A vertex that comes on the screen has no eye-space distance to measure: it brings its own factor.
    if (state.vertex_format.is_pretransformed()) return Fog{FogKind::VERTEX, FogCurve::SPECULAR_ALPHA, FogDistance::Z};
    const bool by_range = states.is_on(RenderState::RANGE_FOG_ENABLE);
    return Fog{FogKind::VERTEX, curve_of(vertex_mode), by_range ? FogDistance::RANGE : FogDistance::Z};
  }
  if (vertex_mode == FogMode::NONE && table_mode <= FogMode::LINEAR) {
    return Fog{FogKind::TABLE, curve_of(table_mode), is_affine(state.projection) ? FogDistance::Z : FogDistance::W};
  }
  return {};
}

Vector4 fog_parameters(const PipelineState& state) {
  const RenderStates& states = state.render_states;
  const Fog fog = fog_of(state);
  const float density = states.as_float(RenderState::FOG_DENSITY);
  switch (fog.curve) {
    case FogCurve::EXPONENTIAL: return {0, 0, -density, 0};
    // The curve squares only the distance, so the density is squared here: 0.5 gives -0.25, and a
    // distance of 2 then gives e^-1.
    case FogCurve::EXPONENTIAL_SQUARED: return {0, 0, -(density * density), 0};
    case FogCurve::LINEAR:
      return linear_parameters(fog.kind, states.as_float(RenderState::FOG_START),
                               states.as_float(RenderState::FOG_END));
    default: return {};
  }
}

}  // namespace tessu::fft
