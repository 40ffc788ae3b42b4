// Dominators by the algorithm of Lengauer and Tarjan with path compression, and the dominance frontiers.
// Nothing recurses, so a long chain of blocks costs no stack.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Gives each block its immediate dominator, its children in preorder, its depth and its frontier.
// A block that cannot be reached from ENTRY gets none of them. All hold until an edge changes.
void compute_dominators(ShaderUnit& unit);

// The innermost if or loop header around each block, within its subroutine; null when there is none. The answer comes
// from a walk up the dominator tree that steps over the regions that close before the block. Each walk hands its
// answer to the blocks that it passed, and a later walk from the same subroutine stops at the first of them, so that
// the blocks of a long run of regions, breaks or ifs one after another cost a step each rather than one for each
// region above them. Holds while the dominator tree does.
class EnclosingHeaders {
 public:
  explicit EnclosingHeaders(ShaderUnit& unit);

  Block* of(const Block& block);

 private:
  struct Answer {
    const Block* region = nullptr;  // of the walks that it serves
    Block* header = nullptr;
    bool known = false;
  };

  Vector<Answer> answers_;
  PtrVector<Block> passed_;
};

// Flags the blocks that run whenever the subroutine does.
void mark_loop_path(SubrEntryBlock& subroutine);

}  // namespace tessu::compiler
