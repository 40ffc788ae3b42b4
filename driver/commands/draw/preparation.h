// Hands the render library all that a draw needs beyond the state that it already has. The context must have a stream.
// Nothing is allocated on the way, unless the state is new and its programs have to be made.
#pragma once

#include <cstdint>

#include "driver/device/render_context.h"

namespace tessu {

// After a failure the draw must be skipped.
Result prepare_draw(RenderContext& context, int32_t base_vertex = 0);

}  // namespace tessu
