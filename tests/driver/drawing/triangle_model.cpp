/*
 * Predicts the pixels of one triangle with the fixed-function reference model and checks a picture
 * against them. `shows_triangle` builds a `Triangle`, which shades the three corners once and
 * keeps their screen places and reciprocal w. For each pixel `judge_pixel` then settles coverage
 * and, where the triangle covers it, lets `judge_colour` compare with the range of model colours
 * around the centre. Right pixels are counted, background and unpredictable ones are passed over,
 * and the first wrong one ends the comparison with a message.
 */
#include "tests/driver/drawing/triangle_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "tests/driver/drawing/canvas.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/reference_model.h"

namespace tessu::test {

using namespace algebra;

namespace {

constexpr float COLOUR_TOLERANCE = 1.0f / 255;
constexpr double PLACE_TOLERANCE = 1.0 / 128;
// Dividing by less than this would magnify an error in the coordinates more than eightfold.
constexpr float SMALLEST_DIVISOR = 1.0f / 8;

struct Point {
  double x, y;
};

double distance_to_segment(Point point, Point from, Point to) {
  const Point run = {to.x - from.x, to.y - from.y}, offset = {point.x - from.x, point.y - from.y};
  const double squared_length = run.x * run.x + run.y * run.y;
  // The clamp keeps the nearest place on the segment. From (0, 0) to (4, 0), the point (6, 3) has
  // share 24 / 16, cut to 1, and so its distance is measured to the end. A segment without length
  // counts as its first point.
  const double share =
      squared_length > 0 ? std::clamp((offset.x * run.x + offset.y * run.y) / squared_length, 0.0, 1.0) : 0;
  return std::hypot(offset.x - share * run.x, offset.y - share * run.y);
}

Vector4 sample_linearly(uint32_t stage, const Vector4& coordinates) {
  const host::Image& image = Canvas::texture_image(stage);
  // The added 1 keeps the value positive, so that the cast to int rounds down, and the remainder
  // below wraps the texel. With width 8, coordinate 0 gives 7.5: texels 7 and 0, half each.
  const float x = (coordinates[0] - std::floor(coordinates[0]) + 1) * image.width - 0.5f;
  const float y = (coordinates[1] - std::floor(coordinates[1]) + 1) * image.height - 0.5f;
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  const auto texel = [&](int column, int row) {
    return channels_of(image.at(column % image.width, row % image.height));
  };
  const auto along = [&](int row) { return blend(splat(x - left), texel(left + 1, row), texel(left, row)); };
  return blend(splat(y - top), along(top + 1), along(top));
}

class Triangle {
 public:
  // Reads three corners without checking that the vector holds them.
  Triangle(const StateDescription& description, const std::vector<Vertex>& corners)
      : state_(pipeline_state_of(description)) {
    for (size_t i = 0; i < corners_.size(); ++i) {
      const ShadedVertex shaded = shade_vertex(state_, corners[i]);
      Vector4 screen = shaded.position;
      // A pretransformed position is already on the screen and its fourth component is taken as
      // the reciprocal w. Any other is divided by w and mapped to the viewport here, so both kinds
      // end up in the same form.
      if (!state_.vertex_format.is_pretransformed()) {
        const float reciprocal_w = 1 / screen[3];
        screen = with_w(to_screen(state_.viewport, screen * reciprocal_w), reciprocal_w);
      }
      corners_[i] = {shaded, {screen[0], screen[1]}, screen[3]};
    }
  }

  // The three areas share a sign inside the triangle, whichever way it winds. A point exactly on
  // an edge has a zero among them and is not covered, nor is anything by a triangle without area.
  bool covers(Point point) const {
    const auto [least, most] = std::minmax({area_facing(0, point), area_facing(1, point), area_facing(2, point)});
    return least > 0 || most < 0;
  }

  double distance_to_outline(Point point) const {
    const Point a = corners_[0].place, b = corners_[1].place, c = corners_[2].place;
    return std::min(
        {distance_to_segment(point, a, b), distance_to_segment(point, b, c), distance_to_segment(point, c, a)});
  }

  // Empty if a stage that needs coordinates would divide them by almost nothing.
  std::optional<Vector4> colour_at(Point point) const {
    const ShadedVertex inputs = interpolate(point);
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
      const std::optional<int> divisor = divisor_channel(state_.stages[stage]);
      if (needs_coordinates(state_, stage) && divisor &&
          std::abs(inputs.coordinates[stage][*divisor]) < SMALLEST_DIVISOR)
        return std::nullopt;
    }
    return saturate(shade_pixel(state_, inputs, sample_linearly));
  }

 private:
  struct Corner {
    ShadedVertex shaded;
    Point place;
    double reciprocal_w;
  };

  // Twice the signed area between the point and the edge opposite the corner.
  double area_facing(int corner, Point point) const {
    const Point a = corners_[(corner + 1) % 3].place, b = corners_[(corner + 2) % 3].place;
    return (a.x - point.x) * (b.y - point.y) - (a.y - point.y) * (b.x - point.x);
  }

  // In perspective: each corner counts for its area over its w.
  ShadedVertex interpolate(Point point) const {
    // Dividing by the sum makes the weights add up to 1 and cancels the sign of the winding. Equal
    // areas with reciprocal w of 1, 1 and 0.5 give weights 0.4, 0.4 and 0.2.
    const auto share = [&](int corner) { return area_facing(corner, point) * corners_[corner].reciprocal_w; };
    ShadedVertex sum;
    // The other members are summed onto their defaults; this one is cleared explicitly first.
    sum.fog_factor = 0;
    for (int corner = 0; corner < 3; ++corner) {
      const auto weight = static_cast<float>(share(corner) / (share(0) + share(1) + share(2)));
      const ShadedVertex& shaded = corners_[corner].shaded;
      sum.diffuse = sum.diffuse + shaded.diffuse * weight;
      sum.specular = sum.specular + shaded.specular * weight;
      for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
        sum.coordinates[stage] = sum.coordinates[stage] + shaded.coordinates[stage] * weight;
      }
      sum.fog_factor += shaded.fog_factor * weight;
      sum.fog_depth += shaded.fog_depth * weight;
    }
    return sum;
  }

  PipelineState state_;
  std::array<Corner, 3> corners_;
};

enum class Verdict { BACKGROUND, RIGHT, WRONG, UNPREDICTABLE };

// Against the colours on a grid that reaches from the centre to the tolerance in that many steps.
Verdict judge_colour(const Triangle& triangle, Point centre, int steps, const Vector4& actual) {
  // With no steps the loops visit the centre alone, and the maximum merely avoids a division by
  // zero. With 64 they visit 129 by 129 points.
  const double step = PLACE_TOLERANCE / std::max(steps, 1);
  // Starts inside out, at the ends of the range to which `colour_at` saturates, so the first
  // colour replaces both bounds.
  Vector4 least = splat(1), most = splat(0);
  for (int y = -steps; y <= steps; ++y) {
    for (int x = -steps; x <= steps; ++x) {
      const std::optional<Vector4> expected = triangle.colour_at({centre.x + x * step, centre.y + y * step});
      if (!expected) return Verdict::UNPREDICTABLE;
      for (size_t c = 0; c < actual.size(); ++c) {
        least[c] = std::min(least[c], (*expected)[c]);
        most[c] = std::max(most[c], (*expected)[c]);
      }
    }
  }
  for (size_t c = 0; c < actual.size(); ++c) {
    if (actual[c] < least[c] - COLOUR_TOLERANCE || actual[c] > most[c] + COLOUR_TOLERANCE) return Verdict::WRONG;
  }
  return Verdict::RIGHT;
}

Verdict judge_pixel(const Triangle& triangle, Point centre, uint32_t pixel) {
  const bool covered = triangle.covers(centre);
  // Background outside the triangle is accepted before the outline is considered. Only then are
  // pixels near an edge excused, so any other colour in an uncovered pixel farther away is wrong.
  if (!covered && pixel == Canvas::BACKGROUND) return Verdict::BACKGROUND;
  if (triangle.distance_to_outline(centre) < PLACE_TOLERANCE) return Verdict::UNPREDICTABLE;
  if (!covered) return Verdict::WRONG;

  // The centre alone is nearly always enough. A thin triangle squeezes a whole texel in beside it.
  for (const int steps : {0, 1, 64}) {
    const Verdict verdict = judge_colour(triangle, centre, steps, channels_of(pixel));
    // Each grid contains the points of the one before, so a finer one can only widen the accepted
    // range. Only a wrong verdict is worth the cost of trying it.
    if (verdict != Verdict::WRONG) return verdict;
  }
  return Verdict::WRONG;
}

}  // namespace

testing::AssertionResult shows_triangle(const host::Image& picture, const StateDescription& description,
                                        const std::vector<Vertex>& corners, int& compared) {
  const Triangle triangle(description, corners);
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      // Pixel centres lie on whole coordinates here: column 3 is judged at x = 3, not 3.5.
      const Point centre = {static_cast<double>(x), static_cast<double>(y)};
      const Verdict verdict = judge_pixel(triangle, centre, picture.at(x, y));
      compared += verdict == Verdict::RIGHT;
      if (verdict != Verdict::WRONG) continue;

      // A covered pixel that was judged wrong had a predictable colour at its centre, so this is
      // not empty. It names that colour alone, though the whole range around it was accepted.
      const auto expected = triangle.covers(centre) ? triangle.colour_at(centre) : channels_of(Canvas::BACKGROUND);
      return testing::AssertionFailure() << "pixel " << x << ", " << y << " is "
                                         << testing::PrintToString(channels_of(picture.at(x, y))) << ", not "
                                         << testing::PrintToString(expected) << "\n"
                                         << to_string(description);
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace tessu::test
