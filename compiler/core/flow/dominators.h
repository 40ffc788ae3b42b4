// Dominators by the algorithm of Lengauer and Tarjan with path compression, and the dominance frontiers.
// Nothing recurses, so a long chain of blocks costs no stack.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Gives each block its immediate dominator, its children in preorder, its depth and its frontier.
// A block that cannot be reached from ENTRY gets none of them. All hold until an edge changes.
void compute_dominators(ShaderUnit& unit);

// The innermost if or loop header around the block, within its subroutine; null when there is none.
Block* find_enclosing_header(const Block& block);

// Flags the blocks that run whenever the subroutine does.
void mark_loop_path(SubrEntryBlock& subroutine);

}  // namespace tessu::compiler
