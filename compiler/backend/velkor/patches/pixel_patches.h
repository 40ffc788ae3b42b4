// Fits a pixel program to the render state and to the hardware, which delivers the window position, the face and the
// primitive's coordinates and type in the magnitudes and signs of one input.
#pragma once

#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void patch_pixel_shader(GpuTarget& target, ShaderUnit& unit);

}  // namespace tessu::compiler
