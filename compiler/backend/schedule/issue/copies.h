// The moves and adds that the scheduler inserts to get out of a corner. Each has its node and its edges at once.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// The node, which cannot write the register of its value yet, starts a value of its own. The unissued writes that are
// read together with it follow it, and those that cannot are copied over.
void split_value_group(SchedulerState& state, SchedNode& node);

// Likewise, but the node writes a register of its own, and a copy of that takes its place in the value.
void split_node_copy(SchedulerState& state, SchedNode& node);

// The readers that an issued node still has read a copy of it instead, which is not made ready yet.
SchedNode& split_lanes_copy(SchedulerState& state, SchedNode& node);

// The unissued successors of `from` follow `to` instead.
void hand_over_readers(SchedulerState& state, SchedNode& from, SchedNode& to);

// For a node that not even an empty group takes: a copy of one source, to issue first; null if no source is to blame.
SchedNode* copy_conflicting_source(SchedulerState& state, SchedNode& node);

// An add, to fill a free unit, that does for its readers what a group of two sources stands for.
SchedNode* combine_lane_selects(SchedulerState& state);

// Gives a new temporary a value group, where the scheduler assigns registers.
void start_local_value(SchedulerState& state, SchedNode& node);

}  // namespace tessu::compiler
