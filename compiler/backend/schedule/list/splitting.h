// Fills a free unit with a piece of an instruction that does not fit as a whole: one lane of it, or some of the
// products that it sums.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Answers the piece, ready to issue; the node is then the rest, and waits for it.
SchedNode* split_for_free_slot(SchedulerState& state, SchedNode& node, int split_class);

}  // namespace tessu::compiler
