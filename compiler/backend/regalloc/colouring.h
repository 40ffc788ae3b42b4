// Colours the interference graph of each register class.
//
// Simplify takes the values out of the graph one by one, always among those with the fewest neighbours left. Select
// puts them back in the opposite order, and gives each the register of a value that it is copied from when that is
// free, or else the lowest that no neighbour has. After a failure the order is by spill cost, so that the cheap values
// are the ones left over.
#pragma once

#include "compiler/backend/regalloc/values/allocator_state.h"

namespace tessu::compiler {

// Makes each group one node that needs consecutive registers. Coalescing must have known of the groups.
void mark_register_groups(AllocatorState& state, const Vector<RegisterGroup>& groups);
void form_register_groups(AllocatorState& state, const Vector<RegisterGroup>& groups);

// Answers whether every value has a register. Those that have none and may be spilled are in the state's set.
// On a target that cannot spill, the first such value ends the compile with OUT_OF_REGISTERS.
bool colour_graph(AllocatorState& state);

}  // namespace tessu::compiler
