// A loop that is sure to be entered, and whose every pass comes to a break before anything could take it round again or
// out another way, is its body up to that break and no loop. Runs before SSA construction.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void unwrap_single_pass_loops(ShaderUnit& unit);

}  // namespace tessu::compiler
