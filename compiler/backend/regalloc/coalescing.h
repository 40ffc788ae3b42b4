// Merges values that a copy or a partial write joins and that do not interfere, so that no move is needed between them.
// The blocks that run most often choose first. Each round works on a fresh graph, which has fewer edges than the last
// because copies have gone, until a round finds nothing to merge. Within a round, the edges that a removed copy was
// alone in giving go at once where they can be told, and the copies that they held back are taken again, so that a
// chain of copies goes in one round rather than one round for each link.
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
