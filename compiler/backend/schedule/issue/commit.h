// Puts the instructions of a finished group back into the block, with their registers.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Answers the last of them; null for an empty group.
IrInstruction* commit_issue_group(SchedulerState& state);

// Puts a node into the block out of turn, in front of an instruction that it then issues with.
void commit_before(SchedulerState& state, SchedNode& node, IrInstruction& position);

// Groups and constant reads return with their first reader. At the end of the block, this sees to those without one.
void commit_leftovers(SchedulerState& state);

}  // namespace tessu::compiler
