/*
 * Cuts points, lines and polygons against six planes, one after another, in homogeneous
 * coordinates before any division by w. A plane's signed distance both tells which side a vertex
 * lies on and gives the share at which an edge is cut. What one plane leaves is the input of the
 * next, so later planes also test the vertices that earlier ones made.
 */
#include "platform/host/paintwren/draw/clipper.h"

#include <algorithm>

namespace tessu::host::gpu {
namespace {

// The inside is where sign * position[lane] + w_factor * position.w is not negative.
struct ClipPlane {
  Lane lane;
  double sign;
  double w_factor;

  double distance(const Vertex& vertex) const { return sign * vertex.position[lane] + w_factor * vertex.position[W]; }
  bool contains(const Vertex& vertex) const { return distance(vertex) >= 0; }
};

// The row {X, -1, 1} gives w - x, so x = 3 with w = 2 yields -1 and lies outside. The two Z rows
// together admit no negative w.
constexpr ClipPlane CLIP_PLANES[] = {{Z, 1, 0}, {Z, -1, 1}, {X, 1, 1}, {X, -1, 1}, {Y, 1, 1}, {Y, -1, 1}};

void move_towards(Float4& from, const Float4& to, double share) {
  for (int lane = 0; lane < LANE_COUNT; ++lane) from[lane] += share * (static_cast<double>(to[lane]) - from[lane]);
}

Vertex crossing(const ClipPlane& plane, const Vertex& inner, const Vertex& outer) {
  // For finite positions the inner distance is at least 0 and the outer one below 0, so the
  // divisor is positive. Distances 1 and -3 give 1 / 4, a quarter of the way outwards.
  const double share = plane.distance(inner) / (plane.distance(inner) - plane.distance(outer));
  Vertex vertex = inner;
  move_towards(vertex.position, outer.position, share);
  for (int i = 0; i < VARYING_COUNT; ++i) move_towards(vertex.varyings[i], outer.varyings[i], share);
  return vertex;
}

std::vector<Vertex> inner_part(const ClipPlane& plane, const std::vector<Vertex>& polygon) {
  std::vector<Vertex> part;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vertex& from = polygon[i];
    // The remainder closes the polygon: the last vertex's edge leads back to the first.
    const Vertex& to = polygon[(i + 1) % polygon.size()];
    if (plane.contains(from)) {
      part.push_back(from);
      if (!plane.contains(to)) part.push_back(crossing(plane, from, to));
    } else if (plane.contains(to)) {
      part.push_back(crossing(plane, to, from));
    }
  }
  return part;
}

}  // namespace

bool is_in_view(const Vertex& point) {
  return std::all_of(std::begin(CLIP_PLANES), std::end(CLIP_PLANES),
                     [&](const ClipPlane& plane) { return plane.contains(point); });
}

bool clip_line(Vertex& from, Vertex& to) {
  for (const ClipPlane& plane : CLIP_PLANES) {
    if (plane.contains(from)) {
      if (!plane.contains(to)) to = crossing(plane, from, to);
    } else if (plane.contains(to)) {
      from = crossing(plane, to, from);
    } else {
      return false;
    }
  }
  return true;
}

void clip_polygon(std::vector<Vertex>& polygon) {
  // A polygon wholly inside keeps its vertices untouched.
  if (std::all_of(polygon.begin(), polygon.end(), is_in_view)) return;
  // Once a plane leaves nothing, the remaining planes pass the empty polygon on.
  for (const ClipPlane& plane : CLIP_PLANES) polygon = inner_part(plane, polygon);
}

}  // namespace tessu::host::gpu
