// The walk over the dominator tree that links every source to the definition that reaches it and fills in the phis.
//
// Each instruction is simplified and numbered as soon as its sources are known, so that one pass folds moves, shares
// equal computations and removes the arms that known branches never take. Needs the phis placed, and leaves the
// dominators stale.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void rename_and_number_values(ShaderUnit& unit);

}  // namespace tessu::compiler
