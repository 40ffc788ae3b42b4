// When to change from fetching to arithmetic and back. Every change costs a wait, so fetches are gathered into long
// clauses, the deepest level first, unless the arithmetic runs dry or the fetches are on the critical path.
#pragma once

#include "compiler/backend/schedule/state/scheduler_state.h"

namespace tessu::compiler {

// Looks over the nodes whose predecessors have all issued.
void survey_candidates(SchedulerState& state);
// Moves the clock on to the first cycle in which one of them can issue.
void skip_idle_cycles(SchedulerState& state);

void choose_first_phase(SchedulerState& state);
void update_clause_phase(SchedulerState& state);

}  // namespace tessu::compiler
