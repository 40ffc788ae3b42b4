// Runs the vertex program over part of the stream, and writes the results into another buffer as pre-transformed
// vertices. The destination must have room for everything that the current state would produce.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result process_vertices(RenderContext& context, const ProcessVerticesCommand& command);

}  // namespace tessu
