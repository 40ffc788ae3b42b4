// Puts a phi wherever two definitions of a register can meet: on the iterated dominance frontier of the blocks that
// write it, after Cytron and others. Registers that never carry a value from one block to another are left out, and a
// temporary gets a phi only where a value of it that is needed can arrive.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

bool needs_phi(const ShaderUnit& unit, const Register& reg);

// A phi of the register at the top of the block, with that many sources, all empty.
void create_phi(Block& block, Register& reg, int source_count);

// Needs the dominance frontiers. Renaming fills in the sources.
void place_phis(ShaderUnit& unit);

}  // namespace tessu::compiler
