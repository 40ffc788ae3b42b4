/*
 * Turns projected points, lines and triangles into calls on a sink, begin_primitive first and then
 * cover for the pixels within the bounds. All of it rests on Slope, which serves both as the edge
 * test of a triangle and as the weight of a vertex. The interpolator lives on the drawing method's
 * stack and points at the caller's vertices, so a sink may use it only until that method returns.
 */
#include "platform/host/paintwren/draw/rasteriser.h"

#include <algorithm>
#include <cmath>

namespace tessu::host::gpu {
namespace {

constexpr double SUB_PIXELS = 256;
constexpr int BLOCK_SIZE = 2;

// Positive to the right of the way from one vertex to the other, as seen on the screen.
Slope edge(const Vertex& from, const Vertex& to) {
  // The offset makes the function 0 on the line itself. From (0, 0) to (4, 0) it is 4y, so the
  // point (0, 4) gives 16, twice the area of that triangle.
  const double along_x = static_cast<double>(from.position[Y]) - to.position[Y];
  const double along_y = static_cast<double>(to.position[X]) - from.position[X];
  return {along_x, along_y, -along_x * from.position[X] - along_y * from.position[Y]};
}

Slope operator*(const Slope& slope, double factor) {
  return {slope.along_x * factor, slope.along_y * factor, slope.at_origin * factor};
}

// Needs an edge whose inner side is positive. A value that grows to the right then marks a left
// edge, and one that grows only downwards a top edge. Neighbouring triangles see a shared edge
// with opposite signs, so a centre on it goes to just one of them.
bool is_inside(const Slope& edge, int x, int y) {
  const bool is_top_or_left = edge.along_x > 0 || (edge.along_x == 0 && edge.along_y > 0);
  const double distance = edge.at(x, y);
  return distance > 0 || (distance == 0 && is_top_or_left);
}

bool contains(const Rect& rect, double x, double y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

int clamped(double coordinate, int low, int high) {
  return static_cast<int>(std::max<double>(low, std::min<double>(coordinate, high)));
}

// The right and bottom ends are exclusive: corners from 1.25 to 4 give the columns from 2 up to
// but not including 5.
Rect box_around(const Vertex& a, const Vertex& b, const Vertex& c, const Rect& limits) {
  const auto [left, right] = std::minmax({a.position[X], b.position[X], c.position[X]});
  const auto [top, bottom] = std::minmax({a.position[Y], b.position[Y], c.position[Y]});
  return {clamped(std::ceil(left), limits.left, limits.right), clamped(std::ceil(top), limits.top, limits.bottom),
          clamped(std::floor(right) + 1, limits.left, limits.right),
          clamped(std::floor(bottom) + 1, limits.top, limits.bottom)};
}

}  // namespace

// edge(b, c) is 0 at b and c and equals the area at a. Dividing by the signed area thus gives a
// weight of 1 at a, whichever way the vertices run.
Interpolator Interpolator::over(const Vertex& a, const Vertex& b, const Vertex& c) {
  const double area = signed_area(a, b, c);
  if (area == 0) return {{&a, &b, &c}, {Slope{0, 0, 1}}};
  return {{&a, &b, &c}, {edge(b, c) * (1 / area), edge(c, a) * (1 / area), edge(a, b) * (1 / area)}};
}

Slope Interpolator::depth() const {
  Slope depth{0, 0, vertices[0]->position[Z]};
  for (size_t i = 1; i < vertices.size(); ++i) {
    const Slope rise = weights[i] * (static_cast<double>(vertices[i]->position[Z]) - vertices[0]->position[Z]);
    depth = {depth.along_x + rise.along_x, depth.along_y + rise.along_y, depth.at_origin + rise.at_origin};
  }
  return depth;
}

// Working from the first vertex's values keeps a varying exact when all vertices agree on it.
void Interpolator::interpolate(int x, int y, int count, Value* varyings) const {
  const auto& [a, b, c] = vertices;
  // Weights times 1/w, divided by their sum, undo the perspective. Halfway between a 1/w of 1 and
  // one of 0.25 the products are 0.5 and 0.125, so b's share is 0.2, not 0.5.
  const double weight_a = weights[0].at(x, y) * a->position[W];
  const double weight_b = weights[1].at(x, y) * b->position[W];
  const double weight_c = weights[2].at(x, y) * c->position[W];
  const double total = weight_a + weight_b + weight_c;
  // Screen positions whose 1/w was left at 0 are interpolated without perspective.
  const auto share_b = static_cast<float>(total != 0 ? weight_b / total : weights[1].at(x, y));
  const auto share_c = static_cast<float>(total != 0 ? weight_c / total : weights[2].at(x, y));
  for (int i = 0; i < count; ++i) {
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
      const float base = a->varyings[i][lane];
      varyings[i].lanes[lane] =
          base + share_b * (b->varyings[i][lane] - base) + share_c * (c->varyings[i][lane] - base);
    }
  }
}

double signed_area(const Vertex& a, const Vertex& b, const Vertex& c) {
  return edge(a, b).at(c.position[X], c.position[Y]);
}

float snap(double coordinate) { return static_cast<float>(std::nearbyint(coordinate * SUB_PIXELS) / SUB_PIXELS); }

void Rasteriser::draw_point(const Vertex& point) {
  const Interpolator interpolator = Interpolator::over(point, point, point);
  sink_.begin_primitive(interpolator);
  cover_nearest(point.position[X], point.position[Y]);
}

// One pixel for each whole coordinate along the axis on which the line runs further.
void Rasteriser::draw_line(const Vertex& from, const Vertex& to, bool with_last_pixel) {
  const auto run = [&](Lane lane) { return static_cast<double>(to.position[lane]) - from.position[lane]; };
  const bool is_steep = std::abs(run(Y)) > std::abs(run(X));
  const Lane major = is_steep ? Y : X;
  const Lane minor = is_steep ? X : Y;
  if (run(major) == 0) {
    if (with_last_pixel) draw_point(to);
    return;
  }

  // Rises from 0 at `from` to 1 at `to`. The third weight stays 0, so naming `from` twice in the
  // interpolator adds nothing.
  const Slope progress = Slope{is_steep ? 0.0 : 1.0, is_steep ? 1.0 : 0.0, -from.position[major]} * (1 / run(major));
  const Slope remainder{-progress.along_x, -progress.along_y, 1 - progress.at_origin};
  const Interpolator interpolator{{&from, &to, &from}, {remainder, progress}};
  sink_.begin_primitive(interpolator);

  const int end = is_steep ? bounds_.bottom : bounds_.right;
  for (int along = is_steep ? bounds_.top : bounds_.left; along < end; ++along) {
    const double share = (static_cast<double>(along) - from.position[major]) / run(major);
    if (share < 0 || share > 1 || (share == 1 && !with_last_pixel)) continue;
    const double across = from.position[minor] + share * run(minor);
    cover_nearest(is_steep ? across : along, is_steep ? along : across);
  }
}

void Rasteriser::draw_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const double area = signed_area(a, b, c);
  if (area == 0) return;
  // Flips the edges of a counterclockwise triangle, so that is_inside finds positive values
  // within. The interpolator needs no flip.
  const double inwards = area > 0 ? 1 : -1;
  const Slope edges[] = {edge(b, c) * inwards, edge(c, a) * inwards, edge(a, b) * inwards};
  const Interpolator interpolator = Interpolator::over(a, b, c);
  sink_.begin_primitive(interpolator);

  const Rect box = box_around(a, b, c, bounds_);
  const auto covers = [&](int x, int y) {
    return is_inside(edges[0], x, y) && is_inside(edges[1], x, y) && is_inside(edges[2], x, y) && contains(box, x, y);
  };
  // Starts on an even row and column: a box whose left is 5 begins at 4, and the box test in
  // covers drops that column. Each block is finished before the next, which keeps its pixels
  // together for the sink.
  for (int top = box.top - box.top % BLOCK_SIZE; top < box.bottom; top += BLOCK_SIZE) {
    for (int left = box.left - box.left % BLOCK_SIZE; left < box.right; left += BLOCK_SIZE) {
      for (int pixel = 0; pixel < BLOCK_SIZE * BLOCK_SIZE; ++pixel) {
        const int x = left + pixel % BLOCK_SIZE;
        const int y = top + pixel / BLOCK_SIZE;
        if (covers(x, y)) sink_.cover(x, y);
      }
    }
  }
}

// A tie goes to the pixel above or to the left.
void Rasteriser::cover_nearest(double x, double y) {
  // 2.5 gives 2 and 2.6 gives 3. The bounds are checked before the cast, so int never gets a
  // number that it cannot hold.
  const double column = std::ceil(x - 0.5);
  const double row = std::ceil(y - 0.5);
  if (contains(bounds_, column, row)) sink_.cover(static_cast<int>(column), static_cast<int>(row));
}

}  // namespace tessu::host::gpu
