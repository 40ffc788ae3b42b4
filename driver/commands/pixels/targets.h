// Chooses the surfaces that draws write, and clears them.
#pragma once

#include "driver/commands/pixels/rect_list.h"
#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

// Without a depth surface the render library is told of none, but the context keeps the one that it had.
Result set_render_target(RenderContext& context, const SetRenderTargetCommand& command);

Result clear_targets(RenderContext& context, const ClearCommand& command, const RectList& rects);

}  // namespace tessu
