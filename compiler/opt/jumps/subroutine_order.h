// Puts the subroutines behind the main program with callers before callees, drops those that nothing calls and the
// calls that nest too deep, and inlines each one that has a single call. Runs before SSA construction.
// Subroutines that call one another in a circle stay as they are, behind the others.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void order_subroutines(ShaderUnit& unit);

}  // namespace tessu::compiler
