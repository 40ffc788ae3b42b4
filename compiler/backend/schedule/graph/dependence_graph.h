// The dependence graph of the block that is being scheduled, and the edits that keep it true while the scheduler
// rewrites instructions. Two counts follow from the edges and are kept here and at issue only:
//
//   a node's unsatisfied predecessors   its in-edges from nodes that have not issued
//   its outstanding uses, by lane       its data edges to nodes that have not issued
#pragma once

#include "compiler/backend/schedule/model/group_counter.h"
#include "compiler/backend/schedule/model/issue_model.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// The latency of an order edge whose later node issues no sooner than the word after the earlier one.
constexpr int NEXT_CYCLE = 1;

// Phis and declarations: they stay at the top of their block, and have no node there but as outside producers.
bool is_unscheduled_instruction(const IrInstruction& instruction);

class DependenceGraph {
 public:
  explicit DependenceGraph(ShaderUnit& unit);

  ShaderUnit& unit() const { return unit_; }
  // In program order, and then those that the scheduler has added.
  const PtrVector<SchedNode>& nodes() const { return nodes_; }
  const PtrVector<SchedNode>& outside_nodes() const { return outside_nodes_; }

  SchedNode* find_node(const IrInstruction& instruction) const { return by_id_.get(instruction.id()); }
  // A producer without a node lies outside, and gets one that counts as issued.
  SchedNode& node_of(IrInstruction& producer);
  SchedNode& add_node(IrInstruction& instruction);
  void adopt(SchedNode& node);
  // For an instruction that the scheduler makes; it takes its turn as the model does.
  SchedNode& create_sched_node(IrInstruction& instruction, const SchedNode& model, int earliest_cycle);
  void clear();

  // A consumer that has to wait for the new producer leaves whatever list it was in.
  SchedEdge& add_edge(const SchedEdge& edge);
  SchedEdge& add_sched_edge(SchedNode& from, SchedNode& to, Reading reading, Lanes lanes);
  void add_order_edge(SchedNode& from, SchedNode& to, EdgeKind kind, int latency = 0);
  void remove_edge(SchedEdge& edge);
  void remove_lanes(SchedEdge& edge, Lanes lanes);
  void change_producer(SchedEdge& edge, SchedNode& producer);

  template <typename Predicate>
  void remove_in_edges(SchedNode& node, Predicate unwanted) {
    for (int i = node.in_edges.size() - 1; i >= 0; --i) {
      if (unwanted(*node.in_edges[i])) remove_edge(*node.in_edges[i]);
    }
  }

  int node_latency(const IrInstruction& producer, const IrInstruction& consumer, int operand) const;

  // Counts every node adopted and every edge added, removed or changed, so that what was learnt from the graph can
  // tell whether it still holds.
  int edits() const { return edits_; }

 private:
  SchedNode& new_node(IrInstruction& instruction);

  ShaderUnit& unit_;
  IssueModel& model_;
  const GroupCounter& counter_;
  PtrVector<SchedNode> nodes_;
  PtrVector<SchedNode> outside_nodes_;
  PtrVector<SchedNode> by_id_;
  // From earlier blocks, so that the largest block decides how much memory the graph takes.
  PtrVector<SchedNode> spare_nodes_;
  PtrVector<SchedEdge> spare_edges_;
  int edits_ = 0;
};

// Counts the edge's lanes towards its producer's outstanding uses, or with -1 takes them off.
inline void count_uses(const SchedEdge& edge, int step) {
  for (int lane : edge.lanes) edge.from->outstanding_uses[lane] += step;
}

}  // namespace tessu::compiler
