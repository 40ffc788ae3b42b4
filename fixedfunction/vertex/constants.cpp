/*
 * Computes the value of each constant that a layout lists and stores it at the register the layout
 * gives. Matrices are handled in the main loop, because the normal matrix is derived from the
 * world-view matrix of an earlier entry; the remaining constants go through one switch that yields
 * a single vector. Registers that the layout only leaves room for have no entry, so the loop does
 * not touch them.
 */
#include "fixedfunction/vertex/constants.h"

#include <cmath>

#include "driver/state/colour.h"
#include "driver/state/fixed_point.h"

namespace tessu::fft {
namespace {

using Id = VertexConstant;

template <typename To, typename From, typename Convert>
To converted(const From& from, Convert convert) {
  To to;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) to.m[row][column] = convert(from.m[row][column]);
  }
  return to;
}

Matrix normal_matrix(const Matrix& world_view) {
  FixedMatrix inverse_transpose;
  // The inverse is taken in fixed point, so the matrix is converted on the way in and the result
  // on the way out.
  if (!invert_matrix(converted<FixedMatrix>(world_view, float_to_fixed), inverse_transpose)) return IDENTITY_MATRIX;
  return converted<Matrix>(inverse_transpose, fixed_to_float);
}

constexpr Vector4 splat(float value) { return {value, value, value, value}; }

Vector4 eye_position(const LightRecord& light, const TransformRecord& view) {
  // A w of 1 lets the view's translation move the point.
  return transform_vector(view, {light.position.x, light.position.y, light.position.z, 1});
}

Vector4 eye_direction(const LightRecord& light, const TransformRecord& view) {
  const Vector3& given = light.direction;
  if (light.type != LightType::DIRECTIONAL) return {given.x, given.y, given.z, light.range};
  // Negated because the constant points at the light, and given a w of 0 so that the view's
  // translation has no effect on a direction. Under an identity view, (0, 0, 2) becomes (0, 0, -2)
  // and then, divided by its length 2, (0, 0, -1).
  const auto [x, y, z, w] = transform_vector(view, {-given.x, -given.y, -given.z, 0});
  const float length = std::sqrt(x * x + y * y + z * z);
  // A direction of zero length is left as it is, since dividing by the length would give no
  // number.
  if (length == 0) return {x, y, z, w};
  return {x / length, y / length, z / length, w / length};
}

Vector4 viewport_scale(const Viewport& viewport) {
  // The y scale is negative because clip space points up and the screen down. For a 640 by 480
  // viewport at the origin, scale 320, -240 and offset 320, 240 send (-1, 1) to (0, 0) and (1, -1)
  // to (640, 480). A w scale of 1 with an offset of 0 keeps w unchanged.
  return {viewport.width / 2.0f, -(viewport.height / 2.0f), viewport.max_z - viewport.min_z, 1};
}

Vector4 viewport_offset(const Viewport& viewport) {
  return {viewport.x + viewport.width / 2.0f, viewport.y + viewport.height / 2.0f, viewport.min_z, 0};
}

Vector4 vector_value(Id id, const LightRecord& light, const PipelineState& state) {
  switch (id) {
    case Id::LIGHT_AMBIENT: return vector_of(light.ambient);
    case Id::LIGHT_DIFFUSE: return vector_of(light.diffuse);
    case Id::LIGHT_SPECULAR: return vector_of(light.specular);
    case Id::LIGHT_POSITION: return eye_position(light, state.view);
    case Id::LIGHT_DIRECTION: return eye_direction(light, state.view);
    case Id::LIGHT_FALLOFF: return {light.range, light.attenuation[0], light.attenuation[1], light.attenuation[2]};
    case Id::MATERIAL_AMBIENT: return vector_of(state.material.ambient);
    case Id::MATERIAL_DIFFUSE: return vector_of(state.material.diffuse);
    case Id::MATERIAL_SPECULAR: return vector_of(state.material.specular);
    case Id::MATERIAL_POWER: return {state.material.power, 0, 0, 0};
    case Id::AMBIENT_COLOUR: return vector_of(unpack_color_to_floats(state.ambient_colour));
    case Id::FOG_PARAMETERS: return fog_parameters(state);
    case Id::NUMBER_0: return splat(0);
    case Id::NUMBER_1: return splat(1);
    case Id::NUMBER_2: return splat(2);
    case Id::NUMBER_4: return splat(4);
    case Id::NUMBER_8: return splat(8);
    case Id::NUMBER_16: return splat(16);
    case Id::NUMBER_255: return splat(255);
    case Id::ONE_HALF: return splat(0.5f);
    case Id::ONE_255TH: return splat(1.0f / 255);
    case Id::VIEWPORT_SCALE: return viewport_scale(state.viewport);
    case Id::VIEWPORT_OFFSET: return viewport_offset(state.viewport);
    default: return {};
  }
}

}  // namespace

VertexConstants compute_vertex_constants(const VertexConstantLayout& layout, const PipelineState& state) {
  VertexConstants values;
  Matrix world_view{};  // The layout lists it before the normal matrix.
  for (const auto [id, index, first] : layout) {
    switch (id) {
      case Id::COMBINED_TRANSFORM: values.store_transposed_matrix(first, state.combined); break;
      case Id::WORLD_VIEW:
        world_view = multiply_matrices_mixed(state.view, state.world);
        values.store_transposed_matrix(first, world_view);
        break;
      case Id::NORMAL_MATRIX: values.store_transposed_matrix(first, normal_matrix(world_view)); break;
      case Id::TEXTURE_MATRIX: values.store_transposed_matrix(first, state.stages[index].transform); break;
      // The index picks a light only for the constants that belong to one; for the others it is 0
      // and the light is ignored.
      default: values.store(first, vector_value(id, state.lights[index], state));
    }
  }
  return values;
}

}  // namespace tessu::fft
