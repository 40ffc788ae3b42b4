// Brings the inputs and outputs of an ANY block up to date, for the passes since code sinking have not kept them so.
#pragma once

#include "compiler/core/ir/block_kinds.h"

namespace tessu::compiler {

// Drops what no longer exists or no longer is a temporary. When there was any such thing, the values that have taken
// its place are found again from the fetches that follow the block in its arm.
void prune_any_block_sets(AnyBlock& block);

}  // namespace tessu::compiler
