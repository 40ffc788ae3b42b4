// Makes every dependence an operand, so that SSA construction sees it: a partial write reads the lanes that it keeps.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void add_implicit_operands(ShaderUnit& unit);

}  // namespace tessu::compiler
