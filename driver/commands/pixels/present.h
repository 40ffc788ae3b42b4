// Copies a surface to the screen, scaled when the two rectangles differ in size, and flips the back buffers.
#pragma once

#include "driver/commands/pixels/rect_list.h"
#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

// Inside a scene, and from the front buffer, it does nothing and that is no error.
Result present_command(RenderContext& context, const PresentCommand& command, const RectList& updates);

}  // namespace tessu
