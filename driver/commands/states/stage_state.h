// Texture-stage states. The render library keeps sampling state in the texture, not in the stage, so every change to a
// stage sends all of its sampling state to the texture that is bound there.
#pragma once

#include "driver/device/render_context.h"
#include "platform/include/d3dm/commands.h"

namespace tessu {

Result set_texture_stage_state(RenderContext& context, const SetTextureStageStateCommand& command);

// Sends the stage's sampling state again if another stage, of any context, has given the texture its own since.
void reclaim_texture(const TextureStage& stage, const Texture& texture);

}  // namespace tessu
