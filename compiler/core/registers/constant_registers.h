// Gives the literal definitions their registers in the target's window. References get theirs early, because the
// optimiser cannot see their values; plain values as late as possible, when only those still in use remain.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void assign_literal_registers(ShaderUnit& unit);

// Any literal made after this gets its register at once.
void assign_constant_registers(ShaderUnit& unit);

}  // namespace tessu::compiler
