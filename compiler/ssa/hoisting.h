// Moves each computation up to the block where its last source is made, when that block runs less often: this is how
// invariant code leaves a loop. A kill that an arm of an if always performs moves in front of the if:
//
//   if (c > 0) { kill }  ->  kill if c > 0;  if (c > 0) { }
//
// Needs SSA form, the dominators and the block weights.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void hoist_by_weight(ShaderUnit& unit);

}  // namespace tessu::compiler
