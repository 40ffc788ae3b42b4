/*
 * Schedules one block from its dependence graph, cycle by cycle. Waking the nodes fills the ready
 * lists; each cycle then draws nodes from them into a group, commits the group and advances the
 * clock, which sorts refused and newly ready nodes in for the next. Refused nodes gather in
 * staging, where only the end of a cycle picks them up. The loop ends when no list offers a
 * candidate or a limit is passed, and nodes still unissued at that point abort the compilation.
 */
#include "compiler/backend/schedule/list/schedule_block.h"

#include "compiler/backend/schedule/graph/build_graph.h"
#include "compiler/backend/schedule/issue/commit.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/index_registers.h"
#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/backend/schedule/issue/memory_queue.h"
#include "compiler/backend/schedule/issue/twins.h"
#include "compiler/backend/schedule/list/clause_phases.h"
#include "compiler/backend/schedule/list/output_grouping.h"
#include "compiler/backend/schedule/list/ready_order.h"
#include "compiler/backend/schedule/list/selection.h"
#include "compiler/backend/schedule/list/splitting.h"
#include "compiler/backend/schedule/state/priorities.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// No latency is this long, so a block that issues nothing for so many cycles never will. Copies can keep one busy
// without getting on, and the second bound ends that.
constexpr int MAX_IDLE_CYCLES = 32;
// Taken as a multiple of the nodes at the start: a block of 10 may grow to 160.
constexpr int MAX_GROWTH = 16;

// The scheduled instructions leave the block. The others stay at its top, as one group.
void take_out_instructions(SchedulerState& state) {
  for (const SchedNode* node : state.graph.nodes()) node->instruction->detach();
  for (IrInstruction& instruction : state.block->instructions()) {
    instruction.flags.set(InstructionFlag::GROUPED, instruction.next() != &state.block->end_marker());
    if (writes_free_temporary(instruction)) {
      instruction.number_by_id(instruction.dest.file);
    }
  }
}

// Staging is not asked, since advancing the cycle has emptied it into the ready lists by the time
// this is called.
bool has_candidates(const SchedulerState& state) {
  return !state.alu_ready.empty() || !state.fetch_ready.empty() || !state.waiting.empty() || !state.grouped.empty();
}

// The outputs that were held back go once they are all there, or once nothing else could bring the others.
void release_grouped_nodes(SchedulerState& state) {
  if (!state.alu_ready.empty() || !state.fetch_ready.empty()) return;
  // With 3 of 4 held nodes here and others still waiting, the fourth may yet come. Once nothing
  // waits, the 3 go without it.
  if (state.grouped.size() < state.grouped_count && !state.waiting.empty()) return;
  while (SchedNode* node = state.grouped.first()) {
    node->grouped = false;
    --state.grouped_count;
    insert_ready_node(state, *node);
  }
}

// The order matters: the group is closed before the clock moves, the survey gives the cycles that
// the clock may skip to, and only then can waiting nodes be tested for readiness. The phase is
// chosen last, from the lists as they stand for the new cycle.
void advance_cycle(SchedulerState& state) {
  unpark_twins_if_the_graph_grew(state);
  state.counter.close_group(state.group);
  state.model.end_group();
  state.group.clear();
  state.idle_cycles = state.last_busy_cycle == state.cycle ? 0 : state.idle_cycles + 1;
  state.previous_cycle = state.cycle++;
  tidy_memory_queue(state);

  // Taken before the waiting nodes join staging, as it marks the border between the refused and
  // the newly ready, where the old ready nodes are put back.
  SchedNode* const last_refused = state.staging.last();
  survey_candidates(state);
  skip_idle_cycles(state);
  for (SchedNode& node : state.waiting) {
    if (is_ready(state, node)) node.move_to(state.staging);
  }
  sort_ready_lists(state, last_refused);
  release_grouped_nodes(state);

  if (state.target.traits.groups_fetches && state.model.fetch_phase_hint()) {
    drain_lds_queue(state);
    release_index_records(state);
  }
  update_clause_phase(state);
}

// Issues what `next` offers for as long as the group has room.
template <typename Source>
void fill_group_from(SchedulerState& state, Source next) {
  while (!state.model.group_full()) {
    SchedNode* node = next();
    if (!node) return;
    issue_node(state, *node);
  }
}

void fill_group_with_pieces(SchedulerState& state, int split_class) {
  while (SchedNode* node = state.splittable[split_class - 1].first()) {
    // Every node moves to staging, even when the group is full, so that none is left behind in a
    // list that the end of the cycle does not look at.
    node->move_to(state.staging);
    if (state.model.group_full()) continue;
    if (SchedNode* piece = split_for_free_slot(state, *node, split_class)) issue_node(state, *piece);
  }
}

// Whole nodes have first call on the slots, then pieces of split ones, and combined lane selects
// take what is left outside a fetch phase.
void schedule_cycle(SchedulerState& state) {
  fill_group_from(state, [&] { return select_node(state); });
  for (int split_class : from_to(1, IssueModel::SPLIT_CLASS_COUNT)) fill_group_with_pieces(state, split_class);
  if (!state.phase.fetching) fill_group_from(state, [&] { return combine_lane_selects(state); });

  InsertionPoint point{commit_issue_group(state), state.cycle, {}};
  if (point.last_instruction && state.option_enabled(Option::LATE_INSERTION) &&
      state.model.keep_insertion_point(point)) {
    // The newest point goes to the front.
    state.insertion_points.insert_at(0, point);
  }
  advance_cycle(state);
}

void begin_first_cycle(SchedulerState& state) {
  // Those that take no slot issue on the spot, and make others ready.
  state.parking_twins = true;
  // Recorded before the first wake, because parking compares the graph with this size and stops
  // once nodes are added.
  state.graph_size_when_parked = state.graph.nodes().size();
  // The count is read once, so nodes added during the loop are not woken by it. Going in block
  // order lets each twin find the one before it already placed.
  for (int i = 0, count = state.graph.nodes().size(); i < count; ++i) wake(state, *state.graph.nodes()[i]);
  state.parking_twins = false;
  survey_candidates(state);
  choose_first_phase(state);
  // If waking issued something, that makes a cycle of its own. Otherwise the clock stays and the
  // first real group is filled in this same cycle.
  if (commit_issue_group(state) || !state.unmerged_groups.empty()) return advance_cycle(state);
  release_grouped_nodes(state);
}

void run_cycles(SchedulerState& state) {
  const int node_limit = MAX_GROWTH * state.graph.nodes().size();
  begin_first_cycle(state);
  while (has_candidates(state)) {
    if (state.idle_cycles > MAX_IDLE_CYCLES || state.graph.nodes().size() > node_limit) break;
    schedule_cycle(state);
  }
  commit_issue_group(state);
  // Leaving the loop does not mean success, as both limits end it early and nodes can be left that
  // no list offers.
  if (!all_of(state.graph.nodes(), [](const SchedNode* node) { return node->is_issued(); })) {
    state.unit.abort(ErrorCode::SCHEDULER_LIMIT);
  }
}

void finish_block(SchedulerState& state) {
  commit_leftovers(state);
  if (state.pending_index_load) state.pending_index_load->erase();
  state.total_cycles += state.cycle;
  if (!state.counter.fetch_in_clause()) return;
  // The block ends with a fetch clause still open, so the blocks after it are told to begin a new
  // one.
  for (Block* successor : state.block->successors) successor->flags.set(BlockFlag::BEGINS_CLAUSE);
}

}  // namespace

// The graph is built while the instructions are still in the block, and they are taken out only
// when priorities and grouping have been settled from it. The cycles then work from the nodes.
void schedule_block(SchedulerState& state, Block& block, const BitSet& live_out) {
  state.begin_block(block);
  build_dependence_graph(state.graph, block);
  build_value_groups(state.graph);
  state.registers.begin_block(state.graph, live_out);
  compute_schedule_priorities(state);
  group_outputs(state);

  take_out_instructions(state);
  run_cycles(state);
  finish_block(state);
}

}  // namespace tessu::compiler
