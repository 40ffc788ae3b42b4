/*
 * Chains a run of identical neighbouring nodes behind its first node, the host, through the links
 * that the nodes themselves carry. Parking works only while the nodes are woken for the first time
 * and the graph still has the size recorded then. The host points at the first and the last of its
 * twins, and each twin at the next. When a host issues, the next twin inherits both pointers and
 * its place in the list; if the graph grows, whole chains go back into the lists in their old
 * order.
 */
#include "compiler/backend/schedule/issue/twins.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool same_operand(const IrOperand& a, const IrOperand& b) {
  return a.same_as(b) && a.value == b.value && a.number == b.number && a.file == b.file;
}

bool same_destination(const Destination& a, const Destination& b) {
  return a.value == b.value && a.number == b.number && a.index_value == b.index_value && a.file == b.file &&
         a.mask == b.mask;
}

bool same_instruction(const IrInstruction& a, const IrInstruction& b) {
  if (a.opcode() != b.opcode() || a.flags != b.flags || a.has_destination != b.has_destination ||
      (a.has_destination && !same_destination(a.dest, b.dest)) || a.saturate != b.saturate ||
      a.output_scale != b.output_scale || a.stored_compare != b.stored_compare ||
      a.total_sources() != b.total_sources()) {
    return false;
  }
  // The source counts were found equal above, so every index taken from `a` is good for `b` as
  // well.
  return all_of(from_to(1, a.total_sources()), [&](int i) { return same_operand(a.source(i), b.source(i)); });
}

// The `to` end is left out, since it is bound to differ between the edges of two nodes.
bool same_edge(const SchedEdge& a, const SchedEdge& b) {
  return a.from == b.from && a.reading == b.reading && a.latency == b.latency && a.kind == b.kind &&
         a.lanes == b.lanes && a.carries_fetch == b.carries_fetch && a.satisfied == b.satisfied;
}

bool same_standing(const SchedNode& a, const SchedNode& b) {
  const auto same_counts = [](const UnitCounts& x, const UnitCounts& y) {
    return x.vector == y.vector && x.scalar == y.scalar && x.pairable == y.pairable;
  };
  if (a.issue_class != b.issue_class || a.pairable != b.pairable || a.priority != b.priority || a.height != b.height ||
      a.fetch_level != b.fetch_level || a.feeds_fixed != b.feeds_fixed || a.feeds_kill != b.feeds_kill ||
      !same_counts(a.near_successors, b.near_successors) || a.earliest_cycle != b.earliest_cycle ||
      a.in_edges.size() != b.in_edges.size()) {
    return false;
  }
  for (int i = 0; i < a.in_edges.size(); ++i) {
    // Edges are compared pairwise in stored order. Equal edges in another order count as
    // different, which costs only a missed parking.
    if (!same_edge(*a.in_edges[i], *b.in_edges[i])) return false;
  }
  return true;
}

// Woken by nothing in the block, read by nothing, with no temporary of its own and no turn in any queue. Pressure mode
// may let a node pass others by its position alone, so there the block must be too short for that.
bool may_park(const SchedulerState& state, const SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  // In a block of 8 nodes with a window of 10, the last position is 7, which cannot exceed the
  // lowest position plus 10, so no node is held back for running ahead.
  const bool positions_decide_nothing =
      !state.pressure_mode || state.graph.nodes().size() <= state.model.position_window();
  return positions_decide_nothing && !node.is_fetch_type && node.issue_class != IssueClass::NO_UNIT &&
         !writes_temp_register(instruction) && !node.value_group && !node.grouped && !node.inserted_copy &&
         !node.follows_split && !index_move_to_index_file(instruction) && !index_move_to_kc(instruction) &&
         !is_lds_operation(instruction) && !state.target.has(TargetFlag::SEPARATE_INDEX_LOADS) &&
         state.model.refuses_twins_alike(instruction) &&
         all_of(node.in_edges, [](const SchedEdge* edge) { return edge->from->is_outside; }) &&
         !any_of(node.out_edges, [](const SchedEdge* edge) { return edge->is_data(); });
}

void unpark(SchedulerState& state, NodeList& list, SchedNode& ahead, SchedNode& twin) {
  list.insert_after(ahead, twin);
  // The list pointer is what tells other code where a node is, so it has to change along with the
  // links.
  twin.list = &list;
  twin.parked = false;
  --state.parked_twins;
}

}  // namespace

bool park_behind_twin(SchedulerState& state, SchedNode& node) {
  if (!state.parking_twins || node.position == 0 || node.list || node.is_issued()) return false;
  if (state.graph.nodes().size() != state.graph_size_when_parked) return false;
  SchedNode& before = *state.graph.nodes()[node.position - 1];
  // The neighbour must still be waiting itself. Had it issued or gone to another list, nobody
  // would hand its place on.
  if (before.list != &state.alu_ready && !before.parked) return false;
  if (!may_park(state, node) || !may_park(state, before) || !same_instruction(*node.instruction, *before.instruction) ||
      !same_standing(node, before)) {
    return false;
  }

  // With twins at 4, 5 and 6, node 5 parks behind host 4. Node 6 then finds 5 parked, so the host
  // is again 4, the link goes from 5 to 6, and 4 records 6 as its last.
  SchedNode& host = before.parked ? *state.twin_run_host : before;
  state.twin_run_host = &host;
  (host.last_parked_twin ? host.last_parked_twin : &host)->parked_twin = &node;
  host.last_parked_twin = &node;
  node.parked = true;
  ++state.parked_twins;
  return true;
}

// Must run while the node is still in its list, because the twin is inserted right behind it.
void hand_place_to_twin(SchedulerState& state, SchedNode& node) {
  SchedNode* const twin = std::exchange(node.parked_twin, nullptr);
  if (!twin) return;
  // If 4 hands over to 5 and its last twin was 6, then 5 becomes a host whose last is 6. If 5 was
  // itself the last, it starts with none.
  twin->last_parked_twin = node.last_parked_twin == twin ? nullptr : node.last_parked_twin;
  node.last_parked_twin = nullptr;
  if (node.list) return unpark(state, *node.list, node, *twin);
  // Only a node that issues from a list has twins; should another, they are sorted in with the refused.
  twin->parked = false;
  --state.parked_twins;
  twin->move_to(state.staging);
}

void unpark_twins_if_the_graph_grew(SchedulerState& state) {
  if (state.parked_twins == 0 || state.graph.nodes().size() == state.graph_size_when_parked) return;
  for (int i = 0; i < state.graph_size_when_parked; ++i) {
    SchedNode& host = *state.graph.nodes()[i];
    if (host.parked) continue;
    host.last_parked_twin = nullptr;
    // Each twin goes behind the one before it, so the run keeps its order. The links are cleared
    // on the way, so a twin that the outer loop meets later has nothing left to unpark.
    for (SchedNode* ahead = &host; SchedNode* twin = std::exchange(ahead->parked_twin, nullptr); ahead = twin) {
      unpark(state, *host.list, *ahead, *twin);
    }
  }
}

const SchedNode& last_twin(const SchedNode& node) { return node.last_parked_twin ? *node.last_parked_twin : node; }

}  // namespace tessu::compiler
