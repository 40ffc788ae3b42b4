// Holds the writes of outputs back until they can go together, where the target finds that worth it.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

void group_outputs(SchedulerState& state);

}  // namespace tessu::compiler
