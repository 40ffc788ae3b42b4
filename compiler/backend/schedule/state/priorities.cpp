/*
 * Walks a block's nodes from last to first, so that what a node learns from its successors is
 * settled when it is reached. The walk yields heights, nearby descendants, fetch levels and a
 * census of fetches, from which the block's mode and its two fetch limits follow. Afterwards
 * compare_nodes ranks nodes by these results, while register_pressure_delta works out what issuing
 * one would do to the live lanes.
 */
#include "compiler/backend/schedule/state/priorities.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

constexpr int NEAR_DISTANCE = 32;
constexpr int RESOURCE_LIMIT = 256;
constexpr int COUNTED_LEVELS = 4;
constexpr int FEW_RESOURCES = 6;
constexpr int UNLIMITED_CLAUSE = 1024;

struct FetchCensus {
  int widest_level() const { return max(max(per_level[0], per_level[1]), max(per_level[2], per_level[3])); }

  int per_level[COUNTED_LEVELS] = {};
  int deepest_level = 0;
  bool has_dependent_fetches = false;
  bool resource_seen[RESOURCE_LIMIT] = {};
  int resources = 0;
};

void count_fetch(SchedulerState& state, FetchCensus& census, const SchedNode& node) {
  const IrInstruction& instruction = *node.instruction;
  if (node.fetch_level < COUNTED_LEVELS) ++census.per_level[node.fetch_level];
  census.has_dependent_fetches |= node.fetch_level > 0;
  ++(is_export_instruction(instruction) ? state.total_exports : state.total_fetches);

  const int resource = instruction.fetch().resource_index;
  if (!is_texture_fetch(instruction) || resource < 0) return;
  if (resource >= RESOURCE_LIMIT) state.unit.abort(ErrorCode::RESOURCE_LIMIT);
  // The exchange tells whether the index was seen before, so fetches from resources 3, 3 and 5
  // count as two.
  census.resources += !std::exchange(census.resource_seen[resource], true);
}

// Bit d - 1 of an entry: the node d places further on depends on this one.
using Descendants = Vector<uint32_t>;

void learn_from_successors(const SchedulerState& state, SchedNode& node, Descendants& descendants) {
  uint32_t& near = descendants[node.position];
  for (const SchedEdge* edge : node.out_edges) {
    node.height = max(node.height, edge->to->height + edge->latency);
    const int distance = edge->to->position - node.position;
    if (distance < 1 || distance > NEAR_DISTANCE) continue;
    // Bit 0 stands for the successor itself and the bits above it for its own descendants, all
    // moved on by its distance. A successor 3 places on, whose only descendant directly follows
    // it, gives 0b11 << 2, the nodes 3 and 4 places on. What lies beyond 32 places is shifted out.
    near |= (descendants[edge->to->position] << 1 | 1) << (distance - 1);
  }

  // Each round clears the lowest set bit, so a descendant counts once however many paths lead to
  // it.
  for (uint32_t left = near; left != 0; left &= left - 1) {
    const SchedNode& descendant = *state.graph.nodes()[node.position + 1 + __builtin_ctz(left)];
    node.near_successors.pairable += descendant.pairable;
    node.near_successors.vector += !descendant.pairable && descendant.issue_class == IssueClass::VECTOR;
    node.near_successors.scalar += !descendant.pairable && descendant.issue_class == IssueClass::SCALAR;
  }
}

void inform_producers(const SchedulerState& state, SchedNode& node) {
  const bool hurries_position = state.unit.is_vertex() && !state.option_enabled(Option::ORDER_EXPORTS);
  node.feeds_fixed |= (hurries_position && node.instruction->is_pinned()) || writes_kn_register(*node.instruction);

  for (const SchedEdge* edge : node.in_edges) {
    if (!edge->is_data()) continue;
    SchedNode& producer = *edge->from;
    const bool crosses_clause = node.is_fetch_type && !state.counter.is_fetch_second_class(*producer.instruction);
    // Levels count from the end of the block: a fetch that feeds no other has level 0, arithmetic
    // that feeds it gets 1, and so does a fetch that feeds this arithmetic. All consumers must
    // therefore be visited before their producer.
    producer.fetch_level = max(producer.fetch_level, node.fetch_level + crosses_clause);
    producer.feeds_fixed |= node.feeds_fixed;
  }
}

// For a target with only a few levels of dependent fetches: the levels that the block does not need let its widest
// one be spread over several clauses.
int shortest_affordable_clause(const SchedulerState& state, const FetchCensus& census) {
  Vector<int> widths(state.unit.scratch());
  for (int width : census.per_level) widths.push_back(width);
  widths.sort([](int a, int b) { return a > b; });

  const int slack = state.target.limits.scheduler_time_limit - census.deepest_level;
  // The deepest chain already uses up the levels, so no level can be split and the widest must fit
  // in one clause.
  if (slack <= 1) return widths[0];
  // Here two levels can be halved instead of one being cut in three. Widths 7 and 5 give half = 3,
  // rounded up to 4, where the formula below would give 5.
  if (slack == 3 && widths[0] < 2 * widths[1]) {
    const int half = max(widths[0] / 2, widths[2]);
    return half + (2 * half < widths[0]);
  }
  // The widest level is divided by the slack, rounding up, but the next one must still fit whole:
  // widths 9 and 4 with a slack of 2 give max(5, 4) = 5.
  return max((widths[0] + slack - 1) / slack, widths[1]);
}

int fetch_clause_limit(const SchedulerState& state, const FetchCensus& census, bool pressure_mode) {
  if (state.target.limits.scheduler_time_limit > COUNTED_LEVELS) {
    return pressure_mode ? state.model.pressure_fetch_limit() : state.target.limits.instruction_latency;
  }
  const bool crowded = pressure_mode || (census.has_dependent_fetches && census.resources > FEW_RESOURCES);
  // The 1 keeps the limit above zero for a crowded block without fetches.
  return max(shortest_affordable_clause(state, census), crowded ? 1 : UNLIMITED_CLAUSE);
}

}  // namespace

void classify_node(SchedulerState& state, SchedNode& node) {
  node.pairable = state.option_enabled(Option::PAIRING) && state.model.pairable(node);
  node.issue_class = state.model.issue_class(*node.instruction);
  state.model.node_hook(node);
  state.model.count_node(node);
}

void compute_schedule_priorities(SchedulerState& state) {
  FetchCensus census;
  Descendants descendants(state.unit.scratch(), state.graph.nodes().size());
  for (SchedNode* node : state.graph.nodes().reversed()) {
    // Classification comes first, because nodes earlier in the block read this node's pairing and
    // issue class when they count their descendants.
    classify_node(state, *node);
    state.model.node_hook_late(*node);
    learn_from_successors(state, *node, descendants);
    inform_producers(state, *node);

    if (node->fetch_level >= state.target.limits.scheduler_time_limit) state.unit.abort(ErrorCode::SCHEDULER_LIMIT);
    if (node->is_fetch_type) count_fetch(state, census, *node);
    census.deepest_level = max(census.deepest_level, node->fetch_level);
    state.tallest_height = max(state.tallest_height, node->height);
  }

  // The budget is asked for only now that the model has counted each node of the block.
  const int budget = state.model.height_budget();
  state.height_within_budget = budget >= state.tallest_height;
  state.pressure_mode = state.model.prefer_pressure_mode(census.widest_level(), state.tallest_height, budget);
  state.phase.latency_fetch_limit = fetch_clause_limit(state, census, false);
  state.phase.pressure_fetch_limit = fetch_clause_limit(state, census, true);
}

// Takes the node's uses away for a moment, as if it had issued, and sees which lanes nobody awaits
// any more. A node that writes 3 lanes and is the last reader of 2 gives 1; a negative result
// means that it frees more than it takes.
int register_pressure_delta(const SchedNode& node) {
  int delta = writes_temp_register(*node.instruction) ? node.written_lanes().count() : 0;
  for (const SchedEdge* edge : node.in_edges) {
    if (!edge->is_data()) continue;
    // Uses are dropped edge by edge, so a lane that two sources of this node read is credited only
    // when the second one goes.
    count_uses(*edge, -1);
    if (writes_temp_register(*edge->from->instruction)) delta -= (edge->lanes - edge->from->awaited_lanes()).count();
  }
  // Must mirror the loop above exactly, or the use counts would stay wrong for later queries.
  for (const SchedEdge* edge : node.in_edges) {
    if (edge->is_data()) count_uses(*edge, 1);
  }
  return delta;
}

namespace {

// Positive when a is the more urgent. Pressure mode skips straight to the priority, and position
// breaks the last tie in favour of the earlier node, so two different nodes do not compare equal.
int compare_in_mode(const SchedulerState& state, const SchedNode& a, const SchedNode& b, bool pressure_mode) {
  if (!pressure_mode) {
    if (a.feeds_fixed != b.feeds_fixed) return a.feeds_fixed - b.feeds_fixed;
    if (state.height_within_budget) {
      if (const int busier = state.model.score_budget(a) - state.model.score_budget(b)) return busier;
    } else {
      if (a.height != b.height) return a.height - b.height;
      if (a.pairable != b.pairable) return b.pairable - a.pairable;
      if (const int unlocks = state.model.score_latency(a) - state.model.score_latency(b)) return unlocks;
    }
    if (a.fetch_level != b.fetch_level) return a.fetch_level - b.fetch_level;
    if (a.height != b.height) return a.height - b.height;
  }
  return a.priority != b.priority ? a.priority - b.priority : b.position - a.position;
}

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int compare_nodes(const SchedulerState& state, const SchedNode& a, const SchedNode& b) {
  // by_mode compares the answers of both modes for equality. Without the sign, differences of 7
  // and 3 would pass for different decisions although both put a first.
  return state.by_mode([&](bool pressure_mode) { return sign(compare_in_mode(state, a, b, pressure_mode)); });
}

}  // namespace tessu::compiler
