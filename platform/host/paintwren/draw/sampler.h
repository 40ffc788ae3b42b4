// Filters a two-dimensional texture. Texel i of n has its centre at (i + 0.5) / n. Anisotropic filters count as linear.
#pragma once

#include "platform/host/paintwren/microcode/environment.h"
#include "platform/host/paintwren/objects.h"

namespace tessu::host::gpu {

// False when every level of detail gives the same colour.
bool depends_on_level(const PwTexture& texture);
// log2 of the texels that a step of one pixel crosses, in the direction in which they are more.
float level_of_detail(const PwTexture& texture, const Gradients& gradients);
// The first level must be loaded. The texture's own bias is added to the level.
Colour sample_texture(const PwTexture& texture, float u, float v, float level);

}  // namespace tessu::host::gpu
