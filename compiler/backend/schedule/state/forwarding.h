// Some targets hand lane z or w of the vector unit's result to an add or a multiply in the same cycle.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Whether the consumer need not wait for the next cycle.
bool can_forward(const SchedulerState& state, const SchedEdge& edge);

// The node reads a result of the group that is being filled, so it can join that group only by forwarding.
bool needs_forwarding(const SchedulerState& state, const SchedNode& node);
// Whether the model takes it so. The instructions are flagged accordingly.
bool try_forwarding(SchedulerState& state, SchedNode& node);

}  // namespace tessu::compiler
