// How a node becomes ready, and what follows when it issues.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Makes the node ready if nothing holds it any more and it is in no list.
void wake(SchedulerState& state, SchedNode& node);
// Whether a node whose predecessors have all issued can issue in this cycle.
bool is_ready(const SchedulerState& state, const SchedNode& node);
// A node that is dead is dropped here, and one that takes no slot issues at once.
void insert_ready_node(SchedulerState& state, SchedNode& node);
// Whether the node would only take its place in a ready list, with nothing else done, were it sorted in now.
bool sorts_in_quietly(const SchedulerState& state, const SchedNode& node);

void issue_node(SchedulerState& state, SchedNode& node);

// For a node that issues without the model knowing: it has its cycle, and no longer holds its sources.
void retire_node(SchedulerState& state, SchedNode& node, int cycle);
void release_successors(SchedulerState& state, SchedNode& node);

}  // namespace tessu::compiler
