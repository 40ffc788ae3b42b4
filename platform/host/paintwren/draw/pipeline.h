// One draw: from vertex indices through shading, clipping, the viewport and culling to the rasteriser.
#pragma once

#include "platform/host/paintwren/draw/pixel_stage.h"
#include "platform/host/paintwren/draw/vertex_stage.h"

namespace tessu::host::gpu {

class Pipeline {
 public:
  // The context must have a program and a colour target.
  explicit Pipeline(const PwContext& context);

  void draw(PwPrimitive primitive, const std::vector<uint32_t>& indices);

 private:
  using Polygon = std::vector<Vertex>;

  bool assemble(std::initializer_list<uint32_t> indices);
  void draw_point(const Vertex& point);
  void draw_line(Vertex from, Vertex to);
  void draw_triangle(const Polygon& corners);
  void draw_in_mode(PwPolygonMode mode, const Polygon& corners, const Polygon& projected);

  bool project(Vertex& vertex) const;
  float depth_offset(const Polygon& projected) const;

  const PwContext& context_;
  const bool clips_;
  VertexStage vertex_stage_;
  PixelStage pixel_stage_;
  Rasteriser rasteriser_;
};

}  // namespace tessu::host::gpu
