#include "compiler/backend/schedule/list/ready_order.h"

#include "compiler/backend/schedule/issue/issue.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

int units_of(const SchedNode& node) {
  return static_cast<int>(node.issue_class) << 1 | static_cast<int>(node.pairable);
}

int joined_units(int units, const SchedNode& node) {
  if (units == ReadyOrder::NO_UNITS) return units_of(node);
  return units == units_of(node) ? units : ReadyOrder::MIXED_UNITS;
}

// Pressure mode goes by freed lanes and position alone. Otherwise the work that is left tells apart only nodes for
// different units, so lists whose nodes all want the same one do not depend on it.
UrgencyContext urgency_context(const SchedulerState& state, int units) {
  UrgencyContext context;
  if (state.pressure_mode) return context;
  context.height_within_budget = state.height_within_budget;
  if (!state.height_within_budget) {
    context.vector_surplus = state.model.vector_surplus();
    context.scalar_surplus = state.model.scalar_surplus();
  } else if (units == ReadyOrder::MIXED_UNITS) {
    context.counts = state.model.unit_counts();
  }
  return context;
}

// Sorting the lists again would compare their nodes as before, put each back where it is and do nothing else, and
// compare the nodes in staging as if the lists had been sorted again. Comparisons must have no say in the retries,
// which they have while the block goes by latency and no choice has yet differed from pressure mode's.
bool order_holds(const SchedulerState& state) {
  const ReadyOrder& order = state.ready_order;
  if (!order.holds || order.graph_edits != state.graph.edits() || order.insertions != state.ready_insertions ||
      state.parked_twins != 0) {
    return false;
  }
  if (!state.pressure_mode && !state.unit.compiler().retry.went_by_pressure_mode) return false;
  if (!(order.context == urgency_context(state, order.units))) return false;
  for (const SchedNode& node : state.staging) {
    if (!sorts_in_quietly(state, node)) return false;
  }
  return true;
}

void join_staging(SchedulerState& state, NodeList& ready, SchedNode*& behind) {
  while (SchedNode* node = ready.first()) {
    node->leave_list();
    behind ? state.staging.insert_after(*behind, *node) : state.staging.push_front(*node);
    node->list = &state.staging;
    behind = node;
  }
}

}  // namespace

void sort_ready_lists(SchedulerState& state, SchedNode* last_refused) {
  ReadyOrder& order = state.ready_order;
  const bool kept = order_holds(state);
  if (!kept) {
    join_staging(state, state.fetch_ready, last_refused);
    join_staging(state, state.alu_ready, last_refused);
    order.units = ReadyOrder::NO_UNITS;
  }

  order.holds = true;
  order.sorting_in = kept;
  while (SchedNode* node = state.staging.first()) {
    order.holds = order.holds && sorts_in_quietly(state, *node);
    insert_ready_node(state, *node);
    if (node->list != &state.fetch_ready && node->list != &state.alu_ready) continue;
    order.units = joined_units(order.units, *node);
    // Such a node takes its turn at the queue as it is sorted in.
    order.holds = order.holds && find_lds_q_source(*node->instruction) == 0;
  }
  order.sorting_in = false;
  order.holds = order.holds && state.parked_twins == 0;
  order.graph_edits = state.graph.edits();
  order.insertions = state.ready_insertions;
  order.context = urgency_context(state, order.units);
}

}  // namespace tessu::compiler
