// A value that lives inside one block, with all the writes that must meet in its register: two writes belong together
// when some source reads lanes of both.
#pragma once

#include "compiler/backend/schedule/graph/dependence_graph.h"

namespace tessu::compiler {

struct ValueGroup {
  static constexpr int NO_REGISTER = -1;

  explicit ValueGroup(Arena& arena) : members(arena) {}

  // The node leaves the group that it was in.
  void add(SchedNode& node) {
    if (node.value_group) node.value_group->members.remove(&node);
    node.value_group = this;
    members.push_back(&node);
  }

  template <typename Predicate>
  Lanes lanes_of(Predicate counts) const {
    Lanes lanes;
    for (const SchedNode* member : members) {
      if (counts(*member)) lanes |= member->written_lanes();
    }
    return lanes;
  }
  Lanes unwritten_lanes() const {
    return lanes_of([](const SchedNode& member) { return !member.is_issued(); });
  }

  PtrVector<SchedNode> members;
  SchedNode* last_member = nullptr;  // to return to the block
  int row = NO_REGISTER;             // of the lane table
  int number = NO_REGISTER;          // that the destinations bear
  bool is_physical = false;
};

ValueGroup& new_value_group(ShaderUnit& unit, SchedNode& first_member);

// Another write of its value takes one of its lanes in this cycle.
bool clashes_with_open_group(const SchedNode& node);

// Without the option there are no groups, and every value is left to the allocator.
void build_value_groups(const DependenceGraph& graph);

// Visits the other data edges through which the consumer reads the same source. The visitor may change their producers.
template <typename Visitor>
void for_each_fellow_edge(const SchedEdge& edge, Visitor visit) {
  if (!edge.is_data() || edge.reading.operand == 0) return;
  for (SchedEdge* other : edge.to->in_edges) {
    if (other != &edge && other->is_data() && other->reading == edge.reading) visit(*other);
  }
}

}  // namespace tessu::compiler
