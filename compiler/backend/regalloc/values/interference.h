// Finds the values that may not share a register: a write interferes with whatever is live, at that point, in a channel
// that it changes. A copy does not interfere with its source, for the two agree.
#pragma once

#include "compiler/backend/regalloc/values/liveness.h"

namespace tessu::compiler {

// Replaces the state's graph by that of the values as they are merged now, without the copies that have been removed.
void build_interference_graph(AllocatorState& state, const Liveness& liveness);

}  // namespace tessu::compiler
