// Merges values that a copy or a partial write joins and that do not interfere, so that no move is needed between them.
// The blocks that run most often choose first. Each round works on a fresh graph, which has fewer edges than the last
// because copies have gone, until a round finds nothing to merge.
#pragma once

#include "compiler/backend/regalloc/values/liveness.h"

namespace tessu::compiler {

// A partial write and its merge source in two different fixed registers can never be merged. A move of the kept
// channels in front of the write gives them a value that can.
void split_fixed_partial_writes(ShaderUnit& unit);

// Leaves the state's graph true of the merged values. Needs the weights of the blocks.
void coalesce_copies(AllocatorState& state, const Liveness& liveness);

// Takes the copies that coalescing has removed out of the program. Their readers read their sources instead.
void erase_removed_copies(const AllocatorState& state);

}  // namespace tessu::compiler
