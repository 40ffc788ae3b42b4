/*
 * Carries one draw from a list of indices to the rasteriser. The draw method picks the vertices of
 * each primitive, and assemble shades them, relates their varyings to the first vertex and chooses
 * the routine for a point, line or triangle. That routine clips, projects to the screen and
 * rasterises, in this order, because clipping needs positions not yet divided by w. The pixel
 * stage must be set up before anything is rasterised, as it holds the varying count, face and
 * depth offset.
 */
#include "platform/host/paintwren/draw/pipeline.h"

#include <algorithm>
#include <cmath>

#include "platform/host/paintwren/draw/clipper.h"

namespace tessu::host::gpu {
namespace {

// How many of the polygon offset's units make up the whole range of depth.
constexpr float OFFSET_UNITS_IN_16_BITS = 1 << 10;
constexpr float OFFSET_UNITS_IN_24_BITS = 1 << 18;

Rect intersection(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Adds in 64 bits and clamps, so that a huge viewport ends at INT32_MAX instead of wrapping to a
// negative edge.
int32_t far_edge(int64_t start, int64_t size) {
  return static_cast<int32_t>(std::clamp<int64_t>(start + size, 0, INT32_MAX));
}

Rect writable_bounds(const PwContext& context) {
  Rect bounds = context.writable_rect(*context.colour_target);
  // A fragment touches both targets, so its pixel has to lie inside each of them.
  if (context.depth_target) bounds = intersection(bounds, context.writable_rect(*context.depth_target));
  if (context.is_enabled(PwEnable::CLIPPING)) {
    // A point or a line on the view volume's right or lower face would otherwise land just outside the viewport.
    const auto [x, y, width, height] = context.raster.viewport;
    bounds = intersection(bounds, {x, y, far_edge(x, width), far_edge(y, height)});
  }
  return bounds.empty() ? Rect{} : bounds;
}

// Flat registers take the first vertex's value, and wrapped channels come to within a half of it.
void relate_to_first(const RasterState& raster, const Vertex& first, Vertex& vertex) {
  constexpr int REGISTERS_PER_WRAP_WORD = 32 / LANE_COUNT;
  for (int i = 0; i < VARYING_COUNT; ++i) {
    // A clear bit marks a flat register. For the first vertex itself this and the wrapping below
    // change nothing.
    if ((raster.smooth_registers >> i & 1) == 0) vertex.varyings[i] = first.varyings[i];
    // Each register has one bit per lane. With four lanes a word covers eight registers, so
    // register 9 is found in word 1 from bit 4 on.
    const auto wrapped = static_cast<Lanes>(raster.wrapped_channels[i / REGISTERS_PER_WRAP_WORD] >>
                                            i % REGISTERS_PER_WRAP_WORD * LANE_COUNT);
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
      float& value = vertex.varyings[i][lane];
      // With 0.9 at the first vertex and 0.1 here, the difference of -0.8 rounds to -1 and the
      // value becomes 1.1, so interpolation takes the short way across the seam.
      if (has_lane(wrapped, lane)) value -= std::nearbyint(value - first.varyings[i][lane]);
    }
  }
}

// Sums a fan of triangles around the first corner, so a sliver left by clipping does not decide
// the sign alone. Fewer than three corners give 0.
double area_of(const std::vector<Vertex>& polygon) {
  double area = 0;
  for (size_t i = 2; i < polygon.size(); ++i) area += signed_area(polygon[0], polygon[i - 1], polygon[i]);
  return area;
}

}  // namespace

Pipeline::Pipeline(const PwContext& context)
    : context_(context),
      clips_(context.is_enabled(PwEnable::CLIPPING)),
      vertex_stage_(context),
      pixel_stage_(context),
      rasteriser_(writable_bounds(context), pixel_stage_) {}

// Each primitive lists first the vertex whose flat values it takes, and keeps the winding of the first.
void Pipeline::draw(PwPrimitive primitive, const std::vector<uint32_t>& indices) {
  const size_t count = indices.size();
  const uint32_t* at = indices.data();
  size_t i = 0;
  // In each case a false result from assemble ends the draw, and trailing indices that do not fill
  // a primitive are ignored: seven indices make two separate triangles.
  switch (primitive) {
    case PwPrimitive::POINTS:
      while (i < count && assemble({at[i]})) ++i;
      break;
    case PwPrimitive::LINES:
      while (i + 1 < count && assemble({at[i], at[i + 1]})) i += 2;
      break;
    case PwPrimitive::LINE_STRIP:
      while (i + 1 < count && assemble({at[i], at[i + 1]})) ++i;
      break;
    case PwPrimitive::TRIANGLES:
      while (i + 2 < count && assemble({at[i], at[i + 1], at[i + 2]})) i += 3;
      break;
    // Odd triangles swap their last two vertices: i = 1 takes 1, 3, 2. This keeps the winding
    // while vertex i stays first.
    case PwPrimitive::TRIANGLE_STRIP:
      while (i + 2 < count && assemble({at[i], at[i + 1 + i % 2], at[i + 2 - i % 2]})) ++i;
      break;
    // The first triangle takes 1, 2, 0, so flat values come from vertex i + 1 and not from the
    // shared centre.
    case PwPrimitive::TRIANGLE_FAN:
      while (i + 2 < count && assemble({at[i + 1], at[i + 2], at[0]})) ++i;
      break;
  }
}

// Draws one primitive. False after a fault.
bool Pipeline::assemble(std::initializer_list<uint32_t> indices) {
  Polygon corners;
  for (const uint32_t index : indices) {
    const Vertex* vertex = vertex_stage_.shade(index);
    if (!vertex) return false;
    // The corner is a copy, so relate_to_first can change its varyings without touching the shaded
    // vertex, which other primitives may use again.
    corners.push_back(*vertex);
    relate_to_first(context_.raster, corners.front(), corners.back());
  }
  // Enough for points and lines. A triangle sets the stage up again once its face and depth offset
  // are known.
  pixel_stage_.set_up({vertex_stage_.varying_count()});
  if (corners.size() == 1) {
    draw_point(corners[0]);
  } else if (corners.size() == 2) {
    draw_line(corners[0], corners[1]);
  } else {
    draw_triangle(corners);
  }
  return !pixel_stage_.has_failed();
}

void Pipeline::draw_point(const Vertex& point) {
  Vertex projected = point;
  // A point is kept or dropped whole by its centre, as there is no edge to cut.
  if ((!clips_ || is_in_view(point)) && project(projected)) rasteriser_.draw_point(projected);
}

void Pipeline::draw_line(Vertex from, Vertex to) {
  if ((clips_ && !clip_line(from, to)) || !project(from) || !project(to)) return;
  rasteriser_.draw_line(from, to, context_.is_enabled(PwEnable::LINE_LAST_PIXEL));
}

void Pipeline::draw_triangle(const Polygon& corners) {
  Polygon projected = corners;
  if (clips_) clip_polygon(projected);
  // Clipping may leave nothing to fill, and depth_offset reads the first three corners.
  if (projected.size() < corners.size()) return;
  // Projects the corners in place while testing them. One corner without a place on the screen
  // drops the whole triangle.
  if (!std::all_of(projected.begin(), projected.end(), [&](Vertex& vertex) { return project(vertex); })) return;

  const RasterState& raster = context_.raster;
  // Measured on projected corners, as the viewport transform turns y over. An area of exactly 0
  // counts as anticlockwise.
  const PwWinding winding = area_of(projected) > 0 ? PwWinding::CLOCKWISE : PwWinding::ANTICLOCKWISE;
  const PwFace face = winding == raster.front_winding ? PwFace::FRONT : PwFace::BACK;
  if (context_.is_enabled(PwEnable::CULL_FACE) && face == raster.culled_face) return;

  // Comes before draw_in_mode, so that outlines and corner points also carry the triangle's face
  // and depth offset.
  pixel_stage_.set_up({vertex_stage_.varying_count(), face, depth_offset(projected)});
  const bool has_mode = context_.is_enabled(PwEnable::POLYGON_MODE);
  draw_in_mode(has_mode ? raster.polygon_mode[index_of(face)] : PwPolygonMode::FILLED, corners, projected);
}

// Outlines come from the triangle's own corners, since the edges that clipping adds must not show.
void Pipeline::draw_in_mode(PwPolygonMode mode, const Polygon& corners, const Polygon& projected) {
  if (mode == PwPolygonMode::POINTS) {
    // The corners are still unprojected, because draw_point and draw_line clip and project for
    // themselves.
    for (const Vertex& corner : corners) draw_point(corner);
  } else if (mode == PwPolygonMode::LINES) {
    for (size_t i = 0; i < corners.size(); ++i) draw_line(corners[i], corners[(i + 1) % corners.size()]);
  } else {
    for (size_t i = 2; i < projected.size(); ++i) {
      rasteriser_.draw_triangle(projected[0], projected[i - 1], projected[i]);
    }
  }
}

// False when the vertex has no place on the screen.
bool Pipeline::project(Vertex& vertex) const {
  auto& [x, y, z, w] = vertex.position;
  if (context_.is_enabled(PwEnable::VIEWPORT_TRANSFORM)) {
    const RasterState& raster = context_.raster;
    const double reciprocal = 1.0 / w;
    // With x = 1, w = 2 and a viewport from 10 with width 100, this gives 10 + 1.5 * 50 = 85. The
    // y line subtracts instead, since rows count downwards.
    x = snap(raster.viewport.x + (1 + x * reciprocal) * raster.viewport.width / 2);
    y = snap(raster.viewport.y + (1 - y * reciprocal) * raster.viewport.height / 2);
    z = static_cast<float>(raster.near_depth + z * reciprocal * (raster.far_depth - raster.near_depth));
    // From here on w holds 1 / w. Without the viewport transform it keeps the value it came with.
    w = static_cast<float>(reciprocal);
  } else {
    x = snap(x);
    y = snap(y);
  }
  // A w of 0 makes the reciprocal infinite and is caught here, not before the division.
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

float Pipeline::depth_offset(const Polygon& projected) const {
  if (!context_.is_enabled(PwEnable::POLYGON_OFFSET) || !context_.depth_target) return 0;
  const Slope depth = Interpolator::over(projected[0], projected[1], projected[2]).depth();
  const auto steepness = static_cast<float>(std::max(std::abs(depth.along_x), std::abs(depth.along_y)));
  const bool is_narrow = context_.depth_target->format == PwSurfaceFormat::DEPTH_16;
  // On a 16-bit target, a slope factor of 1, a steepness of 0.25 and 512 units give 0.25 + 512 /
  // 1024 = 0.75.
  return context_.raster.offset_slope_factor * steepness +
         context_.raster.offset_units / (is_narrow ? OFFSET_UNITS_IN_16_BITS : OFFSET_UNITS_IN_24_BITS);
}

}  // namespace tessu::host::gpu
