// Fits a vertex program to the render state and to its pixel program: a fog output, the point size, the slots of the
// outputs, and a record of the position in memory.
#pragma once

#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void patch_vertex_shader(GpuTarget& target, ShaderUnit& unit);

}  // namespace tessu::compiler
