// Binds the vertex stream and the indices, and draws from them. A draw that reaches past either buffer is refused.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_stream_source(RenderContext& context, const SetStreamSourceCommand& command);
Result set_indices(RenderContext& context, const SetIndicesCommand& command);

Result draw_primitive(RenderContext& context, const DrawPrimitiveCommand& command);
Result draw_indexed_primitive(RenderContext& context, const DrawIndexedPrimitiveCommand& command);

}  // namespace tessu
