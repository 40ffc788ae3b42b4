// if (c) {} else { work }  ->  if (!c) { work }, which saves the hardware the inversion of its predicate.
#pragma once

#include "compiler/core/ir/block_kinds.h"

namespace tessu::compiler {

inline bool has_empty_then_arm(const IfHeaderBlock& header) {
  return header.then_block->is_empty() && header.then_block->successors.size() == 1 &&
         header.then_block->successor() == header.footer;
}

// The arms change places in the block list and among the header's successors. The footer's edges, and so its phis,
// stay.
void invert_if_region(IfHeaderBlock& header);

}  // namespace tessu::compiler
