// Moves pixels between surfaces and texture levels. The render library blits, scales and converts what lies in graphics
// memory; anything else is locked and copied row by row, through a temporary where it must be scaled.
#pragma once

#include <memory>

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result copy_rects(RenderContext& context, const CopyRectsCommand& command);
Result color_fill(RenderContext& context, const ColorFillCommand& command);
Result stretch_rect(RenderContext& context, const StretchRectCommand& command);

// A rectangle that lies on its surface.
struct Region {
  Surface& surface;
  Rect rect;
};

inline Region all_of(Surface& surface) { return {surface, surface.bounds()}; }

// Neither region may be empty.
Result blit_surfaces(RenderContext& context, const Region& source, const Region& destination, Filter filter);

struct DestroyResource {
  void operator()(Resource* resource) const { resource->destroy(); }
};
using TemporarySurface = std::unique_ptr<Surface, DestroyResource>;

// A surface in graphics memory, of the size of the rectangle; null when there is no room.
TemporarySurface make_temporary(RenderContext& context, const Rect& size, Format format);

}  // namespace tessu
