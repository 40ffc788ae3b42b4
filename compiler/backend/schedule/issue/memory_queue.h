// The queue through which the local data share answers. Results leave it in the order of their reads, so the moves
// that take them issue in that order, ahead of everything else, and all within the clause.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

inline constexpr int MEMORY_QUEUE_CAPACITY = 7;

void enqueue_memory_access(SchedulerState& state, SchedNode& node);
// False for a node that reads a result other than the oldest.
bool has_turn_at_queue(const SchedulerState& state, const SchedNode& node);
void note_queue_reader(SchedulerState& state, SchedNode& node);
SchedNode* select_queue_reader(SchedulerState& state);

// Whether the read has become the second half of the one that this cycle queued.
bool merge_lds_read(SchedulerState& state, SchedNode& node);

// Between two cycles: drops what has been taken, or, when the clause must end, takes all that is left.
void tidy_memory_queue(SchedulerState& state);
void drain_lds_queue(SchedulerState& state);

}  // namespace tessu::compiler
