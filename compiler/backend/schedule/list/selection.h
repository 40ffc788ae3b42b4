// Finds the most urgent ready node that the group can take, if need be on the other unit. Those that it passes over are
// set aside for the rest of the cycle.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

SchedNode* select_node(SchedulerState& state);

}  // namespace tessu::compiler
