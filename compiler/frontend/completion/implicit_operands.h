// Makes explicit what an instruction reads or writes without naming it, so that SSA construction sees every dependence:
// a partial write reads the lanes that it keeps, and an access to memory reads the memory that the last one left.
// Writes through an output index are left to place_indexed_ranges.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void add_implicit_operands(ShaderUnit& unit);

}  // namespace tessu::compiler
