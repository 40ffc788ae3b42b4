// The constant windows of a clause. An index move into file kc or kc_al stands for a register of a constant buffer; it
// gets its window when the first instruction reads it.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

bool reads_constant_slot(const SchedNode& node);
// Whether there are windows for all that the node reads.
bool kc_slots_available(const SchedulerState& state, const SchedNode& node);
// Binds the moves that the node is the first to read, and places them in the group.
void bind_kc_reads(SchedulerState& state, const SchedNode& node);

// Closes the windows that were opened before the cycle; the moves that still have readers start again.
void release_constant_slots(SchedulerState& state, int before_cycle);

// When there are more buffers to read than windows: copies some constants in groups that had room.
void place_deferred_kc_copies(SchedulerState& state, int limit);

}  // namespace tessu::compiler
