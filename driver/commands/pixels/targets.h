// Chooses the surfaces that draws write, and clears them.
#pragma once

#include "driver/commands/pixels/rect_list.h"
#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

// Without a depth surface the context keeps the one that it had, and the render library is told of that one.
Result set_render_target(RenderContext& context, const SetRenderTargetCommand& command);

// Clears and depth bias follow the context's depth surface and draws the library's, so the context takes the targets
// only once the library has.
Result bind_targets(RenderContext& context, Surface& target, Surface* depth_stencil);

Result clear_targets(RenderContext& context, const ClearCommand& command, const RectList& rects);

}  // namespace tessu
