// Meshes from formulas. A surface maps the unit square into space; seen from outside, u runs right and v down.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "examples/kit/transforms.h"
#include "platform/host/runtime/context.h"

namespace tessu::examples {

using Surface = std::function<Vector3(float u, float v)>;

// The point of a surface of revolution about the y axis.
Vector3 revolved(float u, float radius, float height);

// Each reaches 1 from the origin, more or less. The square lies flat and faces up.
Vector3 square(float u, float v);
Vector3 sphere(float u, float v);
Vector3 ring(float u, float v);
Vector3 trefoil(float u, float v);

struct Shape {
  struct Vertex {
    Vector3 position;
    Vector3 normal;
    float u, v;
  };
  static constexpr VertexFormat FORMAT = VertexFormat(PositionKind::FLOAT).with_normal().with_set(2);

  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
};

Shape tessellate(const Surface& surface, int columns, int rows);
host::Mesh create_mesh(host::Context& context, const Surface& surface, int columns, int rows);

// Clears the targets and fills the viewport with a vertical gradient. Comes first in a scene, while there is no
// lighting, texture or fog.
void draw_backdrop(host::Context& context, uint32_t top_colour, uint32_t bottom_colour);

}  // namespace tessu::examples
