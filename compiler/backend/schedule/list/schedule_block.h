// The list scheduler's main loop: fill a group with the most urgent nodes that fit, commit it, advance the clock.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// `live_out` are the fixed registers that the block must leave alone.
void schedule_block(SchedulerState& state, Block& block, const BitSet& live_out);

}  // namespace tessu::compiler
