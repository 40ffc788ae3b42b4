// The state that vertex programs consume: transforms, viewport, material and lights. Each may come as floats or as
// 16.16 numbers. World, view and projection stay as they came; the rest is kept as floats.
#pragma once

#include <cstdint>

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_transform(RenderContext& context, const TransformRecord& transform);
Result set_viewport(RenderContext& context, const Viewport& viewport);
Result set_material(RenderContext& context, const SetMaterialCommand& command);
Result set_light(RenderContext& context, uint32_t index, const LightData& data);
Result enable_light(RenderContext& context, uint32_t index, bool on);

}  // namespace tessu
