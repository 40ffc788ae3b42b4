// The state in which an application finds a new context.
#pragma once

#include "platform/host/runtime/command_buffer.h"

namespace tessu::host {

// The usual Direct3D defaults, with identity transforms, a white material and every light off. The driver takes a
// context's first request for lighting to be this default, and leaves lighting off until it is asked again.
void set_default_states(CommandBuffer& commands, bool has_depth_surface);

}  // namespace tessu::host
