// The reference model's spaces: where a vertex is for the eye, and how a light meets it there.
#pragma once

#include "driver/state/pipeline_state.h"
#include "tests/models/fixedfunction/vertex.h"

namespace tessu::test {

struct Transforms {
  explicit Transforms(const PipelineState& state);

  Matrix world_view() const;
  Matrix combined() const;

  // Whether w stays 1, so that only z can tell depths apart.
  bool has_affine_projection() const;

  Matrix world, view, projection;
};

// From x and y in -1..1, with y upwards, and z in 0..1.
Vector4 to_screen(const Viewport& viewport, const Vector4& device);

struct EyeVertex {
  EyeVertex(const PipelineState& state, const Vertex& vertex);

  Vector4 position;
  Vector4 normal;  // Zero for a vertex that has none. Not normalised.
};

struct LightPath {
  LightPath(const PipelineState& state, const LightRecord& light, const EyeVertex& eye);

  Vector4 to_light{};  // Of unit length.
  Vector4 halfway{};   // The sum of the unit vectors to the light and to the viewer.
  float distance = 0;
  float attenuation = 1;
};

}  // namespace tessu::test
