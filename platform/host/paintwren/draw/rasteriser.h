// Finds the pixels that a projected primitive covers. Pixel centres lie on integers, y grows downwards, and a centre
// exactly on an edge belongs to the triangle that has it as a top or left edge.
#pragma once

#include "platform/host/paintwren/draw/vertex.h"
#include "platform/include/d3dm/types.h"

namespace tessu::host::gpu {

// A function of the screen position that is linear.
struct Slope {
  double along_x = 0;
  double along_y = 0;
  double at_origin = 0;

  double at(double x, double y) const { return along_x * x + along_y * y + at_origin; }
};

// A primitive's values at any pixel, covered or not: each vertex counts by its weight there.
struct Interpolator {
  std::array<const Vertex*, 3> vertices;
  std::array<Slope, 3> weights;

  // A triangle without area takes its first vertex's values everywhere.
  static Interpolator over(const Vertex& a, const Vertex& b, const Vertex& c);

  Slope depth() const;
  // The first `count` varyings, correct in perspective.
  void interpolate(int x, int y, int count, Value* varyings) const;
};

// Twice the area, positive when the vertices run clockwise on the screen.
double signed_area(const Vertex& a, const Vertex& b, const Vertex& c);
// Onto the grid of sub-pixels, on which the rasteriser's arithmetic is exact.
float snap(double coordinate);

class Rasteriser {
 public:
  class Sink {
   public:
    virtual void begin_primitive(const Interpolator& interpolator) = 0;
    virtual void cover(int x, int y) = 0;

   protected:
    ~Sink() = default;
  };

  Rasteriser(const Rect& bounds, Sink& sink) : bounds_(bounds), sink_(sink) {}

  void draw_point(const Vertex& point);
  void draw_line(const Vertex& from, const Vertex& to, bool with_last_pixel);
  // The pixels come in blocks of two by two.
  void draw_triangle(const Vertex& a, const Vertex& b, const Vertex& c);

 private:
  void cover_nearest(double x, double y);

  Rect bounds_;
  Sink& sink_;
};

}  // namespace tessu::host::gpu
