/*
 * Splits the schedule into phases of fetches and of arithmetic, from a few extremes taken over the
 * nodes that could issue: deepest fetch level, lowest position, earliest cycle and greatest
 * height. A survey fills these in, and the decisions on skipping idle cycles and changing phase
 * read them, so it has to come first in each cycle. A long survey leaves heaps behind, from which
 * later ones are answered for as long as no candidate has been added.
 */
#include "compiler/backend/schedule/list/clause_phases.h"

#include <algorithm>
#include <cassert>

namespace tessu::compiler {
namespace {

// The arithmetic that hides one clause of fetches.
constexpr int FETCH_LATENCY = 8;
// A phase whose nodes have been refused for so long is waiting for the other phase.
constexpr int STALLED_CYCLES = 2;

// Expects the extremes to have been reset. The height is shared by both kinds, the rest is kept
// apart.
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
    // A ready fetch counts together with the chain it would release: one with two followers in a
    // row fills three places of the clause.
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
  // Nothing has issued for two cycles although both kinds are ready, so going on with fetches is
  // unlikely to help.
  if (state.idle_cycles >= STALLED_CYCLES) return true;
  return state.by_mode([&](bool pressure_mode) {
    if (state.phase.fetches < state.phase.fetch_limit(pressure_mode)) return false;
    // Under pressure, a full clause goes on only while a fetch stands first in block order.
    // Otherwise it goes on only while a ready fetch is as tall as the tallest candidate.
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
    // With no arithmetic ready there may still be some waiting that leads to a deeper fetch, so an
    // incomplete clause holds out until the stall test above ends the wait.
    if (state.alu_ready.empty()) return clause_complete;
    if (state.unit.is_vertex() && state.model.fetch_phase_hint()) return true;

    if (pressure_mode) {
      // With the first arithmetic at position 14 and the first fetch at 10 the lead is 4. That is
      // enough for a complete clause, while an incomplete one needs a lead beyond the window.
      const int lead = state.arithmetic.lowest_position - state.fetches.lowest_position;
      return lead > (clause_complete ? 0 : state.model.position_window());
    }
    const int elapsed = state.cycle - state.phase.last_fetch_phase_end;
    // Three cycles after the last fetch phase, with a tallest height of 20, a fetch must be taller
    // than 17 to start a new one. From eight cycles on, any height will do.
    return clause_complete && (elapsed >= FETCH_LATENCY || tallest_ready_fetch(state) > state.tallest_height - elapsed);
  });
}

void start_fetching(SchedulerState& state) {
  state.phase.fetching = true;
  // The limit applies to one phase, so the count starts anew with each.
  state.phase.fetches = 0;
  state.phase.level_at_start = state.fetches.highest_level;
}

// Heaps are worth their upkeep only where a survey would be long.
constexpr int MANY_CANDIDATES = 64;
constexpr int NONE_LEFT = -1;  // below any fetch level

using Extremes = CandidateExtremes;

// The heaps keep their largest key on top. Positions and cycles are wanted at their smallest and
// so are negated: of positions 3 and 7, the keys are -3 and -7, and 3 comes out first.
int heap_key(const SchedNode& node, Extremes::Heap heap) {
  switch (heap) {
    case Extremes::LEVEL: return node.fetch_level;
    case Extremes::POSITION: return -node.position;
    case Extremes::CYCLE: return -node.earliest_cycle;
    default: return node.height;
  }
}

// Must name the same lists as the survey below. A list missing here would make the heaps drop
// nodes that can still issue.
bool is_candidate(const SchedulerState& state, const SchedNode& node) {
  const NodeList* const list = node.list;
  return list == &state.fetch_ready || list == &state.alu_ready || list == &state.staging || list == &state.waiting ||
         list == &state.grouped;
}

void survey_all_candidates(SchedulerState& state) {
  state.fetches = state.arithmetic = {};
  state.tallest_height = 0;
  int count = 0;
  for (const NodeList* list : {&state.fetch_ready, &state.alu_ready, &state.staging, &state.waiting, &state.grouped}) {
    for (const SchedNode& node : *list) note_candidate(state, node);
    count += list->size();
  }

  Extremes& extremes = state.extremes;
  // Parked twins are in no list, so they would get no entry, and one that later took its host's
  // place would be overlooked.
  extremes.built = count >= MANY_CANDIDATES && state.parked_twins == 0;
  if (!extremes.built) return;
  // These two stamps tell a later survey whether the heaps still cover every candidate.
  extremes.graph_edits = state.graph.edits();
  extremes.made_ready = state.made_ready;
  for (Vector<Extremes::Entry>& heap : extremes.heaps) heap.clear();
  for (const NodeList* list : {&state.fetch_ready, &state.alu_ready, &state.staging, &state.waiting, &state.grouped}) {
    for (const SchedNode& node : *list) {
      for (int heap = 0; heap < Extremes::HEAP_COUNT; ++heap) {
        const auto which = static_cast<Extremes::Heap>(heap);
        extremes.heap(node.is_fetch_type, which).push_back({heap_key(node, which), &node});
      }
    }
  }
  // The entries were appended in any order, and one pass at the end is cheaper than keeping each
  // heap in order during the filling.
  for (Vector<Extremes::Entry>& heap : extremes.heaps) std::make_heap(heap.begin(), heap.end());
}

// The largest key among the candidates of one kind that are left, or -1 where none are. What a survey looks for does
// not change while a node is a candidate.
int top_of(SchedulerState& state, bool fetches, Extremes::Heap heap) {
  Vector<Extremes::Entry>& entries = state.extremes.heap(fetches, heap);
  // Nodes that leave the lists stay in the heaps until they come to the top, where they are
  // dropped. Stale entries further down do no harm, as only the top is read.
  while (!entries.empty() && !is_candidate(state, *entries.front().node)) {
    std::pop_heap(entries.begin(), entries.end());
    entries.take_last();
  }
  if (entries.empty()) return NONE_LEFT;
  assert(heap_key(*entries.front().node, heap) == entries.front().key);
  return entries.front().key;
}

// While no node has become a candidate since the last whole survey, the candidates are those of that survey that are
// still in a list.
bool survey_what_is_left(SchedulerState& state) {
  Extremes& extremes = state.extremes;
  if (!extremes.built || extremes.graph_edits != state.graph.edits() || extremes.made_ready != state.made_ready ||
      state.parked_twins != 0) {
    return false;
  }
  Candidates found[Extremes::KIND_COUNT];
  state.tallest_height = 0;
  for (const bool kind : {false, true}) {
    // Only the level can be tested for this. A node at position 1 has the key -1 in the position
    // heap, the same as an empty heap gives. Each candidate is in all four heaps of its kind, so
    // one level left means that the others have a top as well.
    if (top_of(state, kind, Extremes::LEVEL) == NONE_LEFT) continue;
    found[kind].highest_level = top_of(state, kind, Extremes::LEVEL);
    found[kind].lowest_position = -top_of(state, kind, Extremes::POSITION);
    found[kind].earliest_cycle = -top_of(state, kind, Extremes::CYCLE);
    state.tallest_height = max(state.tallest_height, top_of(state, kind, Extremes::HEIGHT));
  }
  // A kind with no candidates left keeps the defaults of `Candidates`, as after a whole survey.
  state.fetches = found[true];
  state.arithmetic = found[false];
  return true;
}

}  // namespace

void survey_candidates(SchedulerState& state) {
  if (!survey_what_is_left(state)) survey_all_candidates(state);
  state.height_within_budget = state.model.height_budget() >= state.tallest_height;
}

void skip_idle_cycles(SchedulerState& state) {
  // At cycle 5, with a fetch possible at 6 and arithmetic at 9, the clock goes to 6 while fetching
  // and to 9 otherwise. It never goes back, and stays put when there are no candidates.
  const bool fetch_is_next = state.phase.fetching && state.fetches.earliest_cycle < state.arithmetic.earliest_cycle;
  const Candidates& next = state.arithmetic.exist() && !fetch_is_next ? state.arithmetic : state.fetches;
  if (next.exist()) state.cycle = max(state.cycle, next.earliest_cycle);
}

void choose_first_phase(SchedulerState& state) {
  // Fetches may lag by one level: level 2 against 3 for the arithmetic still starts with fetches,
  // 1 against 3 does not.
  if (!state.fetch_ready.empty() && state.fetches.highest_level >= state.arithmetic.highest_level - 1) {
    start_fetching(state);
  }
}

// Makes at most one change per call, so a phase that has just begun is not tested for its end
// until the next cycle.
void update_clause_phase(SchedulerState& state) {
  if (!state.phase.fetching) {
    if (should_start_fetching(state)) start_fetching(state);
  } else if (should_stop_fetching(state)) {
    state.phase.fetching = false;
    // The test for starting again measures from here how much arithmetic has covered the latency
    // of these fetches.
    state.phase.last_fetch_phase_end = state.cycle;
  }
}

}  // namespace tessu::compiler
