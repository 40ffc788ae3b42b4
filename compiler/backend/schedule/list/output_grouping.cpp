/*
 * Marks writes of fixed outputs as grouped and counts them, before any node is scheduled. The main
 * loop compares that count with the nodes gathered in the grouped list to decide when to let them
 * go. Depending on an option, either the issue model picks those that fit together, or a summary
 * of a pixel block decides for all of them at once.
 */
#include "compiler/backend/schedule/list/output_grouping.h"

namespace tessu::compiler {
namespace {

PtrVector<SchedNode> fixed_writes(const SchedulerState& state) {
  PtrVector<SchedNode> writes(state.unit.scratch());
  for (SchedNode* node : state.graph.nodes()) {
    if (node->instruction->has(InstructionFlag::FIXED_WRITE)) writes.push_back(node);
  }
  return writes;
}

// Counts a node only the first time, so repeated calls do not upset the total.
void hold_back(SchedulerState& state, SchedNode& node) { state.grouped_count += !std::exchange(node.grouped, true); }

void group_fixed_writes(SchedulerState& state) {
  for (SchedNode* node : fixed_writes(state)) hold_back(state, *node);
}

// Only those that could share a cycle with another, starting from the one that can go last.
void group_fixed_writes_by_model(SchedulerState& state) {
  Vector<int> start(state.unit.scratch(), state.graph.nodes().size());
  for (const SchedNode* node : state.graph.nodes()) {
    for (const SchedEdge* edge : node->out_edges) {
      // Keeps the longest path: a start of 3 plus a latency of 4 gives 7, and another path of 5
      // leaves it at 7. This relies on predecessors standing earlier in the graph.
      start[edge->to->position] = max(start[edge->to->position], start[node->position] + edge->latency);
    }
  }
  PtrVector<SchedNode> writes = fixed_writes(state);
  writes.sort([&](const SchedNode* a, const SchedNode* b) { return start[a->position] > start[b->position]; });

  for (int i = 0; i < writes.size(); ++i) {
    if (writes[i]->grouped) continue;
    state.model.accept(*writes[i]->instruction);
    for (int k = i + 1; k < writes.size(); ++k) {
      if (writes[k]->grouped || !state.model.can_accept(*writes[k]->instruction)) continue;
      state.model.accept(*writes[k]->instruction);
      hold_back(state, *writes[k]);
      // Marked only once a partner is found, so a write that fits with none is not held back.
      hold_back(state, *writes[i]);
    }
    state.model.reset();
  }
}

}  // namespace

void group_outputs(SchedulerState& state) {
  if (!state.option_enabled(Option::INSTRUCTION_REORDERING)) return;
  if (state.option_enabled(Option::GROUP_FIXED_WRITES_BY_MODEL)) return group_fixed_writes_by_model(state);

  const int cycles = state.total_cycles + state.model.height_budget();
  if (state.unit.is_pixel() && state.model.block_summary(cycles, state.total_fetches, state.total_exports)) {
    group_fixed_writes(state);
  }
}

}  // namespace tessu::compiler
