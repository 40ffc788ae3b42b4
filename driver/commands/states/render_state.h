// Render states. Every value is stored; those that the render library acts on go to it at once, a group at a time, and
// those that shape the generated programs are read at the next draw.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_render_state(RenderContext& context, const SetRenderStateCommand& command);

// The factors that read the destination's alpha are sent as constants for a target that has none.
void suit_blend_factors_to_target(RenderContext& context);

void apply_color_mask(const RenderContext& context);

}  // namespace tessu
