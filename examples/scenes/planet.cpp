// As a program without floating point would do it: vertices, matrices, light and material are all sent as 16.16.
#include <algorithm>
#include <cmath>

#include "examples/kit/lights.h"
#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

using host::Context;

// Converts implicitly, so that a Vector3 can stand in a Vertex initialiser. In 16.16, 1.5 becomes
// 0x18000.
struct FixedVector {
  FixedVector(const Vector3& vector)
      : x(host::to_fixed(vector.x)), y(host::to_fixed(vector.y)), z(host::to_fixed(vector.z)) {}
  int32_t x, y, z;
};

// The order of the fields must match FORMAT: three words of position, three of normal, one of
// colour.
struct Vertex {
  FixedVector position;
  FixedVector normal;
  uint32_t colour;
};
constexpr VertexFormat FORMAT = VertexFormat(PositionKind::FIXED).with_normal(NormalKind::FIXED).with_diffuse();

// By height, from the sea up.
constexpr uint32_t ZONES[] = {0xff1c58c0, 0xff2c90e0, 0xffe8d890, 0xff58b848, 0xff2c8840, 0xff887868, 0xffffffff};

// Depends on the direction and not on u and v, so the relief has no seam where u = 1 meets u = 0.
float altitude(const Vector3& direction) {
  return noise(1.7f * direction.x + direction.z + 3, 1.7f * direction.y - direction.z + 11) - 0.5f;
}

// Altitudes below zero are raised to zero, which leaves the sea smooth at radius 1. An altitude of
// 0.25 gives 1.075.
Vector3 rugged_sphere(float u, float v) { return sphere(u, v) * (1 + 0.3f * std::max(altitude(sphere(u, v)), 0.0f)); }

uint32_t zone_colour(const Vector3& point) {
  // Only the direction of the point counts, so a sum of corners will do for their average. Sea
  // level falls in zone 2, the sand, and altitude 0.1 gives 3.7, hence zone 3.
  const int zone = static_cast<int>(std::floor(2 + 17 * altitude(normalised(point))));
  return ZONES[std::clamp<int>(zone, 0, std::size(ZONES) - 1)];
}

// Each triangle has vertices of its own, so that it shows as a facet.
template <typename Paint>
void draw_facets(Context& context, const Shape& shape, const Matrix& place, Paint paint) {
  std::vector<Vertex> vertices;
  for (size_t first = 0; first < shape.indices.size(); first += 3) {
    const auto corner = [&](size_t k) { return shape.vertices[shape.indices[first + k]].position; };
    const Vector3 normal = cross(corner(1) - corner(0), corner(2) - corner(0));
    // A triangle without area has no normal, and normalising would divide by zero.
    if (dot(normal, normal) == 0) continue;
    const uint32_t colour = paint(corner(0) + corner(1) + corner(2));
    for (size_t k = 0; k < 3; ++k) vertices.push_back({corner(k), normalised(normal), colour});
  }
  context.set_transform(TransformKind::WORLD, place, Format::FIXED);
  context.draw_vertices(PrimitiveType::TRIANGLE_LIST, FORMAT, vertices);
}

void draw_stars(Context& context) {
  std::vector<Vertex> stars;
  for (int i = 0; i < 900; ++i) {
    // The cube keeps most stars dim: 0.5 gives only 0.375.
    const float light = 0.25f + std::pow(scatter(i, 2), 3.0f);
    stars.push_back(
        {Vector3{2 * scatter(i, 0) - 1, 2 * scatter(i, 1) - 1, 1}, UP, host::argb({light, light, light, 1})});
  }
  context.draw_vertices(PrimitiveType::POINT_LIST, FORMAT, stars);
}

}  // namespace

void draw_planet(Context& context) {
  context.clear(0xff080818);
  // The stars have x and y within -1..1 and depth 1 already, so they must be drawn before the
  // view, projection and lighting are set.
  draw_stars(context);

  context.set_transform(TransformKind::PROJECTION, perspective(0.7f, 2, 10), Format::FIXED);
  context.set_transform(TransformKind::VIEW, look_at({0, 0, -4.9f}, {0, 0.2f, 0}), Format::FIXED);
  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::NORMALISE_NORMALS, true);
  context.set(RenderState::AMBIENT, 0xff202438);
  // Ambient light takes the colour of the facet too, or the dark side would lose its zones.
  context.set(RenderState::AMBIENT_MATERIAL_SOURCE, MaterialSource::VERTEX_DIFFUSE);
  context.set_light(0, sunlight(rgb(0xfff4e0), {0.9f, -0.5f, 0.7f}), Format::FIXED);
  context.set_material(matt(rgb(0xffffff)), Format::FIXED);

  draw_facets(context, tessellate(rugged_sphere, 56, 32), rotation_z(-0.4f), zone_colour);
  // The moon is the same surface with fewer facets. Scaling comes first, as it would otherwise
  // shrink the offset as well.
  draw_facets(context, tessellate(rugged_sphere, 12, 8), scaling(0.22f) * translation(0.85f, 1.55f, 0.5f),
              [](const Vector3&) { return 0xffc8c0b8; });
}

}  // namespace tessu::examples
