// Puts the unit's barrier where all threads pass together: outside every region, behind the last block that needs it,
// or at the end when none does. A barrier block that lies behind all of those serves as well.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void insert_barrier_block(ShaderUnit& unit);

}  // namespace tessu::compiler
