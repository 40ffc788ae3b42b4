/*
 * Builds example geometry from surfaces, functions that map u and v to a point. tessellate samples
 * such a function on a grid and takes each normal from the function itself, so a new shape needs
 * only its formula. create_mesh passes the result to a context, and draw_backdrop fills the view
 * without any mesh.
 */
#include "examples/kit/shapes.h"

#include <algorithm>
#include <cmath>

namespace tessu::examples {
namespace {

Vector3 normal_at(const Surface& surface, float u, float v) {
  constexpr float STEP = 1.0f / 1024;
  v = std::clamp(v, STEP, 1 - STEP);  // At a pole, u leads nowhere.
  // Crosses the slopes along u and v, so the order of the two decides which side is outside:
  // square faces +y, and sphere faces away from its centre. Near the edges, u runs slightly
  // outside 0..1.
  return normalised(cross(surface(u + STEP, v) - surface(u - STEP, v), surface(u, v + STEP) - surface(u, v - STEP)));
}

Vector3 trefoil_spine(float angle) {
  const float radius = 0.64f + 0.28f * std::cos(3 * angle);
  return {radius * std::sin(2 * angle), radius * std::cos(2 * angle), 0.32f * std::sin(3 * angle)};
}

}  // namespace

Vector3 revolved(float u, float radius, float height) {
  // u = 0 lies on the +z side, and a growing u turns from there towards -x.
  return {-radius * std::sin(TURN * u), height, radius * std::cos(TURN * u)};
}

Vector3 square(float u, float v) { return {2 * u - 1, 0, 1 - 2 * v}; }
Vector3 sphere(float u, float v) { return revolved(u, std::sin(PI * v), std::cos(PI * v)); }
Vector3 ring(float u, float v) { return revolved(u, 0.72f + 0.28f * std::sin(TURN * v), 0.28f * std::cos(TURN * v)); }

Vector3 trefoil(float u, float v) {
  constexpr float THICKNESS = 0.21f;
  constexpr float STEP = 1.0f / 16;
  const float angle = TURN * u;
  const Vector3 along = normalised(trefoil_spine(angle + STEP) - trefoil_spine(angle - STEP));
  // The spine keeps circling the z axis, so its direction is not parallel to z and the cross
  // product does not vanish.
  const Vector3 across = normalised(cross(along, {0, 0, 1}));
  const Vector3 outwards = across * std::cos(TURN * v) + cross(across, along) * std::sin(TURN * v);
  return trefoil_spine(angle) + outwards * THICKNESS;
}

// Both counts must be at least 1, since they divide. A closed surface repeats its seam vertices,
// once with u = 0 and once with u = 1.
Shape tessellate(const Surface& surface, int columns, int rows) {
  Shape shape;
  for (int row = 0; row <= rows; ++row) {
    for (int column = 0; column <= columns; ++column) {
      const float u = static_cast<float>(column) / columns, v = static_cast<float>(row) / rows;
      shape.vertices.push_back({surface(u, v), normal_at(surface, u, v), u, v});
      // The last row and column only close the cells before them and start none of their own.
      if (row == rows || column == columns) continue;

      const int here = row * (columns + 1) + column, below = here + columns + 1;
      // With 2 columns, the cell at row 0, column 1 has here = 1 and below = 4, giving the
      // triangles 1 2 4 and 5 4 2, both wound the same way.
      for (const int index : {here, here + 1, below, below + 1, below, here + 1}) shape.indices.push_back(index);
    }
  }
  return shape;
}

host::Mesh create_mesh(host::Context& context, const Surface& surface, int columns, int rows) {
  const Shape shape = tessellate(surface, columns, rows);
  return context.create_mesh(Shape::FORMAT, shape.vertices, shape.indices);
}

void draw_backdrop(host::Context& context, uint32_t top_colour, uint32_t bottom_colour) {
  // Has to match the format given to draw_vertices: three floats of position, then the packed
  // diffuse colour.
  struct Corner {
    Vector3 position;
    uint32_t colour;
  };
  // With no transforms, these are the far corners of the view.
  const std::vector<Corner> corners = {
      {{-1, 1, 1}, top_colour}, {{1, 1, 1}, top_colour}, {{-1, -1, 1}, bottom_colour}, {{1, -1, 1}, bottom_colour}};
  context.clear(bottom_colour);
  context.draw_vertices(PrimitiveType::TRIANGLE_STRIP, VertexFormat(PositionKind::FLOAT).with_diffuse(), corners);
}

}  // namespace tessu::examples
