// Makes the unit's representation from the request's tokens, and completes it: every output is whole, control flow is
// structured, and each instruction names all that it depends on. SSA construction comes next.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void build_ir(ShaderUnit& unit);

}  // namespace tessu::compiler
