// Render states. Every value is stored; those that the render library acts on go to it at once, a group at a time, and
// those that shape the generated programs only mark their group dirty.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_render_state(RenderContext& context, const SetRenderStateCommand& command);

// Whether blending can read a destination alpha. The blend factors depend on it.
bool target_has_alpha(const RenderContext& context);
void apply_blend_factors(const RenderContext& context);

void apply_color_mask(const RenderContext& context);

}  // namespace tessu
