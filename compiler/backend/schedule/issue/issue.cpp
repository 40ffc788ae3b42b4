#include "compiler/backend/schedule/issue/issue.h"

#include "compiler/backend/schedule/issue/constant_slots.h"
#include "compiler/backend/schedule/issue/copies.h"
#include "compiler/backend/schedule/issue/index_registers.h"
#include "compiler/backend/schedule/issue/memory_queue.h"
#include "compiler/backend/schedule/issue/twins.h"
#include "compiler/backend/schedule/state/forwarding.h"
#include "compiler/backend/schedule/state/priorities.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// Into a list that is sorted, with no two alike, the place is the same from either end: behind the last that the node
// does not beat, before the first that it does. The search goes from both ends at once, for a refused node belongs
// near the front and most others near the back.
void insert_into_sorted(const SchedulerState& state, NodeList& list, SchedNode& node) {
  SchedNode* ahead = list.last();
  SchedNode* behind = list.first();
  while (ahead && compare_nodes(state, node, *ahead) > 0) {
    if (compare_nodes(state, node, *behind) > 0) {
      list.insert_before(*behind, node);
      node.list = &list;
      return;
    }
    ahead = ahead->prev();
    behind = behind->next();
  }
  ahead ? list.insert_after(*ahead, node) : list.push_front(node);
  node.list = &list;
}

bool is_dead(const SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  return !any_of(node.out_edges, [](const SchedEdge* edge) { return edge->is_data(); }) &&
         writes_temp_register(instruction) && !instruction.has(InstructionFlag::GLOBAL) && !instruction.is_root();
}

// Behind those that it does not beat, so that equals stay in the order of their arrival.
void insert_by_urgency(SchedulerState& state, NodeList& list, SchedNode& node) {
  ++state.ready_insertions;
  if (state.ready_order.sorting_in) return insert_into_sorted(state, list, node);
  SchedNode* ahead = list.last();
  while (ahead && compare_nodes(state, node, *ahead) > 0) ahead = ahead->prev();
  ahead ? list.insert_after(*ahead, node) : list.push_front(node);
  node.list = &list;
}

void make_ready(SchedulerState& state, SchedNode& node) {
  ++state.made_ready;
  if (state.model.reclassify(node)) {
    state.model.uncount_node(node);
    classify_node(state, node);
  }
  node.priority = max(0, -register_pressure_delta(node));
  if (is_ready(state, node)) {
    insert_ready_node(state, node);
  } else {
    node.move_to(state.waiting);
  }
}

void issue_dead_node(SchedulerState& state, SchedNode& node) {
  node.instruction->erase();
  retire_node(state, node, state.cycle);
  release_successors(state, node);
}

// It cannot wait for its register as the others do, for it may stand for a write that has happened.
void issue_at_once(SchedulerState& state, SchedNode& node) {
  if (!state.registers.can_write_now(node)) split_value_group(state, node);
  issue_node(state, node);
}

// A group and a constant read only return to the block with their first reader.
void place(SchedulerState& state, SchedNode& node) {
  if (is_group(*node.instruction)) {
    state.unmerged_groups.push_back(&node);
  } else if (index_move_to_kc(*node.instruction)) {
    state.unbound_constant_reads.push_back(&node);
  } else {
    state.model.place_in_group(node, state.group);
  }
}

// A node that becomes ready may issue on the spot and release others, so they queue here rather than on the stack.
void wake_released_nodes(SchedulerState& state) {
  if (std::exchange(state.releasing, true)) return;
  for (int i = 0; i < state.released.size(); ++i) {
    SchedNode& next = *state.released[i];
    if (next.unsatisfied_predecessors == 0 && !next.is_issued() && !next.list) make_ready(state, next);
  }
  state.released.clear();
  state.releasing = false;
}

}  // namespace

void wake(SchedulerState& state, SchedNode& node) {
  state.released.push_back(&node);
  wake_released_nodes(state);
}

bool is_ready(const SchedulerState& state, const SchedNode& node) {
  if (state.cycle < node.earliest_cycle || !has_turn_at_queue(state, node)) return false;
  // A fetch that reads a fetch belongs to a later clause.
  return !node.is_fetch_type || !any_of(node.in_edges, [&](const SchedEdge* edge) {
    return edge->carries_fetch && edge->from->is_fetch_type &&
           edge->from->issue_cycle >= state.phase.last_fetch_phase_end;
  });
}

bool sorts_in_quietly(const SchedulerState& state, const SchedNode& node) {
  const bool issues_at_once = node.issue_class == IssueClass::NO_UNIT && !node.is_fetch_type;
  return !node.grouped && !issues_at_once && !is_dead(node) && state.parked_twins == 0;
}

void insert_ready_node(SchedulerState& state, SchedNode& node) {
  unpark_twins_if_the_graph_grew(state);
  node.leave_list();
  if (node.grouped) return node.move_to(state.grouped);

  if (node.issue_class == IssueClass::NO_UNIT && !node.is_fetch_type) {
    if (!index_move_to_index_file(*node.instruction)) return issue_at_once(state, node);
    if (state.model.shares_index_registers() && share_index_register(state, node, true)) return issue_node(state, node);
  }
  if (is_dead(node)) return issue_dead_node(state, node);
  if (park_behind_twin(state, node)) return;

  note_queue_reader(state, node);
  insert_by_urgency(state, node.is_fetch_type ? state.fetch_ready : state.alu_ready, node);
}

void issue_node(SchedulerState& state, SchedNode& node) {
  IrInstruction& instruction = *node.instruction;
  place(state, node);
  state.model.accept(instruction);
  retire_node(state, node, state.cycle);
  state.counter.accept(node);
  enqueue_memory_access(state, node);

  if (state.target.traits.groups_fetches && instruction.has(InstructionFlag::CLAUSE_BOUNDARY)) {
    release_index_records(state);
  }
  release_successors(state, node);
}

void retire_node(SchedulerState& state, SchedNode& node, int cycle) {
  hand_place_to_twin(state, node);
  node.leave_list();
  node.issue_cycle = node.earliest_cycle = cycle;
  state.last_busy_cycle = state.cycle;
  state.model.uncount_node(node);
  if (node.is_fetch_type && node.fetch_level >= state.phase.level_at_start) ++state.phase.fetches;

  for (const SchedEdge* edge : node.in_edges) {
    if (edge->is_data()) count_uses(*edge, -1);
  }
  if (!node.instruction->is_live()) return;
  bind_kc_reads(state, node);
  state.registers.note_issue(node);
}

void release_successors(SchedulerState& state, SchedNode& node) {
  for (SchedEdge* edge : node.out_edges) {
    if (std::exchange(edge->satisfied, true)) continue;
    SchedNode& successor = *edge->to;
    const int latency = can_forward(state, *edge) ? 0 : edge->latency;
    successor.earliest_cycle = max(successor.earliest_cycle, node.issue_cycle + latency);
    if (--successor.unsatisfied_predecessors == 0) state.released.push_back(&successor);
  }
  wake_released_nodes(state);
}

}  // namespace tessu::compiler
