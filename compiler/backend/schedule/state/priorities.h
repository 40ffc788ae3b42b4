// Which node is the most urgent. A block is scheduled in one of two modes: to hide latency, the critical path first,
// or, where that would pile up values, to keep register pressure low, those first that free the most lanes.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Finds the height and the fetch level of every node, the mode of the block and the length of its fetch clauses.
void compute_schedule_priorities(SchedulerState& state);

// Asks the model about a node that is not among its counts, and counts it.
void classify_node(SchedulerState& state, SchedNode& node);

// The lanes that issuing the node would take, less those that it would free.
int register_pressure_delta(const SchedNode& node);

// 1 when a goes first, -1 when b does.
int compare_nodes(const SchedulerState& state, const SchedNode& a, const SchedNode& b);

}  // namespace tessu::compiler
