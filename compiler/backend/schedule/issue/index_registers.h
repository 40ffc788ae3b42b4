// The lanes of the address register. An index move stands for "this register, indexed by that value"; the scheduler
// loads the value into a lane, shares the lane among the moves that index by the same, and keeps it until their
// readers have issued or the clause ends.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Whether the move now reads a lane that holds its index. Unless `try_only`, that may take a load in this cycle.
bool share_index_register(SchedulerState& state, SchedNode& move, bool try_only);

// When moves wait for a lane whose readers wait for them: copies what the lanes index into temporaries.
SchedNode* split_index_reads(SchedulerState& state);

// A clause has ended: what is still to be read through an older lane or constant window is set up again.
void release_index_records(SchedulerState& state);

}  // namespace tessu::compiler
