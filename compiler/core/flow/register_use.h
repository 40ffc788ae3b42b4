// The summary with which SSA construction starts. A register that no block reads before it writes it never carries a
// value from one block to another, and so needs no phis.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Fills in the unit's crosses_blocks and reads_memory_register, the used mark of the registers that they name, and the
// region of every block.
void compute_block_register_use(ShaderUnit& unit);

// The region of a block is the nearest ENTRY or SUBR_ENTRY at or before it in the block list.
void assign_block_regions(ShaderUnit& unit);

}  // namespace tessu::compiler
