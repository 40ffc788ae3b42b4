/*
 * Sorts a block's temporary writes into values by following shared source reads until nothing new
 * turns up, and tells whether a write would meet a lane that its value already has in the open
 * group.
 */
#include "compiler/backend/schedule/registers/value_group.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

ValueGroup& new_value_group(ShaderUnit& unit, SchedNode& first_member) {
  ValueGroup& group = unit.scratch().make<ValueGroup>(unit.scratch());
  group.add(first_member);
  return group;
}

bool clashes_with_open_group(const SchedNode& node) {
  const auto is_open = [](const SchedNode& member) { return member.is_in_open_group(); };
  return node.value_group && node.value_group->lanes_of(is_open).overlaps(node.written_lanes());
}

void build_value_groups(const DependenceGraph& graph) {
  if (!graph.unit().option_enabled(Option::SCHEDULER_REGISTERS)) return;
  for (SchedNode* node : graph.nodes()) {
    const IrInstruction& instruction = *node->instruction;
    if (node->value_group || !writes_temp_register(instruction) || instruction.has(InstructionFlag::GLOBAL)) continue;

    ValueGroup& group = new_value_group(graph.unit(), *node);
    // The member list grows while it is walked, so its size is read afresh each round. If one
    // source reads A and B and another reads B and C, starting from A adds B and then C.
    for (int i = 0; i < group.members.size(); ++i) {
      for (const SchedEdge* edge : group.members[i]->out_edges) {
        for_each_fellow_edge(*edge, [&](const SchedEdge& fellow) {
          if (!fellow.from->value_group && writes_temp_register(*fellow.from->instruction)) group.add(*fellow.from);
        });
      }
    }
  }
}

}  // namespace tessu::compiler
