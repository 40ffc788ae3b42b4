#include "compiler/backend/schedule/list/clause_phases.h"

namespace tessu::compiler {
namespace {

// The arithmetic that hides one clause of fetches.
constexpr int FETCH_LATENCY = 8;
// A phase whose nodes have been refused for so long is waiting for the other phase.
constexpr int STALLED_CYCLES = 2;

void note_candidate(SchedulerState& state, const SchedNode& node) {
  Candidates& kind = node.is_fetch_type ? state.fetches : state.arithmetic;
  kind.highest_level = max(kind.highest_level, node.fetch_level);
  kind.lowest_position = min(kind.lowest_position, node.position);
  kind.earliest_cycle = min(kind.earliest_cycle, node.earliest_cycle);
  state.tallest_height = max(state.tallest_height, node.height);
}

// The successor that only waits for the node, and can join it in its clause.
const SchedNode* follower_in_clause(const SchedulerState& state, const SchedNode& node) {
  for (const SchedEdge* edge : node.out_edges) {
    const SchedNode& successor = *edge->to;
    if (successor.unsatisfied_predecessors == 1 && state.counter.is_fetch_second_class(*successor.instruction)) {
      return &successor;
    }
  }
  return nullptr;
}

int top_level_fetches(const SchedulerState& state) {
  int count = 0;
  for (const SchedNode& fetch : state.fetch_ready) {
    if (fetch.fetch_level != state.fetches.highest_level) continue;
    for (const SchedNode* node = &fetch; node; node = follower_in_clause(state, *node)) ++count;
  }
  return count;
}

int tallest_ready_fetch(const SchedulerState& state) {
  int tallest = 0;
  for (const SchedNode& fetch : state.fetch_ready) tallest = max(tallest, fetch.height);
  return tallest;
}

bool fetch_comes_first(const SchedulerState& state) {
  return state.fetches.lowest_position < state.arithmetic.lowest_position;
}

bool should_stop_fetching(const SchedulerState& state) {
  if (state.fetch_ready.empty()) return true;
  if (state.alu_ready.empty()) return false;
  if (state.idle_cycles >= STALLED_CYCLES) return true;
  return state.by_mode([&](bool pressure_mode) {
    if (state.phase.fetches < state.phase.fetch_limit(pressure_mode)) return false;
    return pressure_mode ? !fetch_comes_first(state) : tallest_ready_fetch(state) < state.tallest_height;
  });
}

bool should_start_fetching(const SchedulerState& state) {
  if (state.fetch_ready.empty() || !state.memory_queue.empty()) return false;
  if (state.idle_cycles >= STALLED_CYCLES) return true;

  return state.by_mode([&](bool pressure_mode) {
    // No arithmetic leads to a deeper fetch that could share the clause, or the clause is full as it is.
    const bool clause_complete = state.fetches.highest_level >= state.arithmetic.highest_level ||
                                 top_level_fetches(state) >= state.phase.fetch_limit(pressure_mode);
    if (state.alu_ready.empty()) return clause_complete;
    if (state.unit.is_vertex() && state.model.fetch_phase_hint()) return true;

    if (pressure_mode) {
      const int lead = state.arithmetic.lowest_position - state.fetches.lowest_position;
      return lead > (clause_complete ? 0 : state.model.position_window());
    }
    const int elapsed = state.cycle - state.phase.last_fetch_phase_end;
    return clause_complete && (elapsed >= FETCH_LATENCY || tallest_ready_fetch(state) > state.tallest_height - elapsed);
  });
}

void start_fetching(SchedulerState& state) {
  state.phase.fetching = true;
  state.phase.fetches = 0;
  state.phase.level_at_start = state.fetches.highest_level;
}

}  // namespace

void survey_candidates(SchedulerState& state) {
  state.fetches = state.arithmetic = {};
  state.tallest_height = 0;
  for (const NodeList* list : {&state.fetch_ready, &state.alu_ready, &state.staging, &state.waiting, &state.grouped}) {
    for (const SchedNode& node : *list) note_candidate(state, node);
  }
  state.height_within_budget = state.model.height_budget() >= state.tallest_height;
}

void skip_idle_cycles(SchedulerState& state) {
  const bool fetch_is_next = state.phase.fetching && state.fetches.earliest_cycle < state.arithmetic.earliest_cycle;
  const Candidates& next = state.arithmetic.exist() && !fetch_is_next ? state.arithmetic : state.fetches;
  if (next.exist()) state.cycle = max(state.cycle, next.earliest_cycle);
}

void choose_first_phase(SchedulerState& state) {
  if (!state.fetch_ready.empty() && state.fetches.highest_level >= state.arithmetic.highest_level - 1) {
    start_fetching(state);
  }
}

void update_clause_phase(SchedulerState& state) {
  if (!state.phase.fetching) {
    if (should_start_fetching(state)) start_fetching(state);
  } else if (should_stop_fetching(state)) {
    state.phase.fetching = false;
    state.phase.last_fetch_phase_end = state.cycle;
  }
}

}  // namespace tessu::compiler
