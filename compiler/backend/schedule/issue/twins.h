// Twins: identical nodes that wake together, that nothing in the block waits for and that the model refuses alike,
// such as a run of kills of one condition. Each would sit right behind the one before it in whatever list holds them,
// be refused wherever that one is and leave everything as that one's refusal left it, so it waits behind it out of
// every list instead, and takes its place when it issues: a cycle then costs the same however long the run.
//
// Their order among the others rests on their positions being told apart from every other node's; once the graph
// gains a node, which takes the position of another, they all go back behind the nodes that they wait behind.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// For a node that has woken in the first cycle, just after the node before it in the block: parks it behind that one
// if they are twins, and answers whether it did.
bool park_behind_twin(SchedulerState& state, SchedNode& node);

// The twin behind a node that leaves its list to issue takes its place there.
void hand_place_to_twin(SchedulerState& state, SchedNode& node);

void unpark_twins_if_the_graph_grew(SchedulerState& state);

// The last of those that wait behind the node, or the node itself.
const SchedNode& last_twin(const SchedNode& node);

}  // namespace tessu::compiler
