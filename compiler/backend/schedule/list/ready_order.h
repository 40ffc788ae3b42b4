// Urgency depends on the work that is left, so the ready lists are sorted anew when a cycle ends. Where nothing that
// decides their order has changed since they were last sorted, they stay as they are and only the refused and the newly
// ready are sorted in: the same lists, without weighing every ready node again in every cycle.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Sorts the nodes in staging into the ready lists. Unless the lists are kept, their nodes join staging first, behind
// `last_refused` (at its front when that is null) and before the nodes that have just stopped waiting.
void sort_ready_lists(SchedulerState& state, SchedNode* last_refused);

}  // namespace tessu::compiler
