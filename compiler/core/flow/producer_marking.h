// Marks all that some instructions depend on: their producers, and the branches and loop controls that decide whether
// any of them runs. Needs SSA form and dominators.
#pragma once

#include "compiler/core/ir/block.h"

namespace tessu::compiler {

// The seeds carry the flag already, and are used up. Blocks that do not always run get the block flag on the way.
void mark_producers(PtrVector<IrInstruction>& seeds, InstructionFlag flag, BlockFlag block_flag);

}  // namespace tessu::compiler
