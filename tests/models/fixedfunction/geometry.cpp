/*
 * Takes vertices and lights from the pipeline state into eye space, where the viewer sits at the
 * origin, and maps device coordinates to the viewport. EyeVertex comes first, as LightPath
 * measures from its position.
 */
#include "tests/models/fixedfunction/geometry.h"

#include "tests/models/fixedfunction/algebra.h"

namespace tessu::test {

using namespace algebra;

namespace {

Matrix decode(const TransformRecord& record) {
  Matrix matrix{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const uint32_t word = record.elements[row][column];
      // Fixed point with 16 fractional bits, made signed before the division: 0x00018000 is 1.5
      // and 0xffff0000 is -1.
      const float fixed = static_cast<float>(static_cast<int32_t>(word)) / 65536;
      matrix.m[row][column] = record.number_format == Format::FLOAT ? float_of(word) : fixed;
    }
  }
  return matrix;
}

}  // namespace

Transforms::Transforms(const PipelineState& state)
    : world(decode(state.world)), view(decode(state.view)), projection(decode(state.projection)) {}

Matrix Transforms::world_view() const { return world * view; }
Matrix Transforms::combined() const { return world_view() * projection; }

bool Transforms::has_affine_projection() const {
  const auto& m = projection.m;
  // Column 3 alone produces the new w.
  return m[0][3] == 0 && m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1;
}

Vector4 to_screen(const Viewport& viewport, const Vector4& device) {
  const auto& [x, y, width, height, min_z, max_z] = viewport;
  // y is flipped: device (-1, 1) lands on the viewport's x and y, its top left corner.
  return {x + (1 + device[0]) / 2 * width, y + (1 - device[1]) / 2 * height, min_z + device[2] * (max_z - min_z), 1};
}

EyeVertex::EyeVertex(const PipelineState& state, const Vertex& vertex) {
  const Matrix world_view = Transforms(state).world_view();
  position = vertex.position * world_view;
  // The inverse transpose keeps normals perpendicular under uneven scaling. It leaves the
  // translation in w, which the outer with_w clears.
  normal = with_w(with_w(vertex.normal, 0) * transpose(inverse(world_view)), 0);
}

LightPath::LightPath(const PipelineState& state, const LightRecord& light, const EyeVertex& eye) {
  const Matrix view = Transforms(state).view;
  if (light.type == LightType::POINT) {
    const Vector4 offset = as_point(light.position) * view - eye.position;
    const auto [constant, linear, quadratic] = light.attenuation;
    to_light = normalise(offset);
    distance = length(offset);
    // At the range itself the light is already gone. Constants 1, 0, 1 at distance 2 give 1 / 5.
    attenuation = distance < light.range ? 1 / (constant + linear * distance + quadratic * distance * distance) : 0;
  } else {
    // The direction points away from the light, hence the sign. Distance and attenuation keep
    // their defaults.
    to_light = normalise(as_direction(light.direction) * view) * -1;
  }
  const bool local_viewer = state.render_states.is_on(RenderState::LOCAL_VIEWER);
  // Subtracting the eye position's unit vector adds the one towards the viewer. A viewer who is
  // not local lies along negative z for every vertex.
  halfway = to_light - (local_viewer ? normalise(eye.position) : Vector4{0, 0, 1, 0});
}

}  // namespace tessu::test
