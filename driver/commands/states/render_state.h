// Render states. Every value is stored; those that the render library acts on go to it at once, a group at a time, and
// those that shape the generated programs are read at the next draw.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_render_state(RenderContext& context, const SetRenderStateCommand& command);

// Sends again what was worked out for targets of other formats: the blend factors, which are constants where the target
// has no alpha to read, and the depth bias, which is in units of the depth surface. A depth surface that comes after
// none gets the depth states that were set meanwhile.
void suit_states_to_targets(RenderContext& context);

void apply_color_mask(const RenderContext& context);

}  // namespace tessu
