// A loop that is sure to be entered, and whose only jump is the break that ends its body, is that body and no loop.
// Runs before SSA construction.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void unwrap_single_pass_loops(ShaderUnit& unit);

}  // namespace tessu::compiler
