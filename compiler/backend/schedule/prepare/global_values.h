// Decides which values the scheduler leaves to the allocator, and flags them GLOBAL: those that are read in another
// block or by a phi, and all that should share a register with one of them through a partial write or a plain copy.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void mark_global_values(ShaderUnit& unit);

}  // namespace tessu::compiler
