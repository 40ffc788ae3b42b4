// New blocks and ifs in the middle of finished control flow, before there are phis or dominators to keep right.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// An empty block on the edge to the first successor, and behind the block in the list.
Block& insert_plain_block_after(Block& block);

// The blocks from `first` to `last` become the then arm of a new if, whose else arm is empty. `first` is a plain block
// with one predecessor, and `last` has one successor.
IfHeaderBlock& enclose_in_if(IrInstruction& branch, Block& first, Block& last);

}  // namespace tessu::compiler
