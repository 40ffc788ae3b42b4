/*
 * Holds the defaults that targets share: placing nodes in a group, and scoring them by the work
 * left for each unit. The scores rest on running totals that count keeps as nodes are added and
 * taken away, so a node must be uncounted with the same class and lanes with which it was counted.
 */
#include "compiler/backend/schedule/model/issue_model.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

// More independent fetches than this, or this many times more work than the critical path can hide, and hiding
// latency would only pile up values.
constexpr int CROWDED_FETCH_LEVEL = 15;
constexpr int SHORT_BLOCK_HEIGHT = 15;
constexpr int WORK_PER_HEIGHT = 4;

}  // namespace

void IssueModel::place_in_group(SchedNode& node, CycleGroup& group) const {
  if (node.issue_class != IssueClass::NO_UNIT) {
    for (SchedNode*& slot : group.slots) {
      if (slot) continue;
      slot = &node;
      return;
    }
  }
  // Reached by nodes that need no unit, and also when all slots are taken.
  group.riders.push_back(&node);
}

IrInstruction& IssueModel::make_index_move(IrInstruction* pending, const IrInstruction& index_move) {
  const bool rounds = index_move.index.conversion == IndexConversion::ROUND;
  return pending ? *pending : new_index_load(rounds ? Opcode::INDEX_ROUND : Opcode::INDEX_FLOOR, index_move);
}

IrInstruction& IssueModel::new_index_load(Opcode opcode, const IrInstruction& index_move) const {
  IrInstruction& load = index_move.unit().new_instruction(opcode);
  load.index.conversion = index_move.index.conversion;
  return load;
}

bool IssueModel::prefer_pressure_mode(int widest_fetch_level, int tallest_height, int budget) const {
  // Forbidding outranks forcing when both are set.
  if (compiler_.retry.forbid_pressure_mode) return false;
  return compiler_.retry.force_pressure_mode || widest_fetch_level > CROWDED_FETCH_LEVEL ||
         (tallest_height > SHORT_BLOCK_HEIGHT && WORK_PER_HEIGHT * tallest_height < budget);
}

int IssueModel::height_budget() const {
  if (vector_surplus()) return counts_.vector;
  if (scalar_surplus()) return counts_.scalar;
  // Neither unit dominates, so pairable work can even them out: 6 vector, 4 scalar and 4 pairable
  // give 7 cycles.
  return (counts_.vector + counts_.scalar + counts_.pairable) / 2;
}

int IssueModel::score_latency(const SchedNode& node) const {
  const UnitCounts& unlocked = node.near_successors;
  // Work for a unit that already has a surplus earns nothing.
  return unlocked.pairable + (vector_surplus() ? 0 : unlocked.vector) + (scalar_surplus() ? 0 : unlocked.scalar);
}

int IssueModel::score_budget(const SchedNode& node) const {
  const int busier = max(counts_.vector, counts_.scalar);
  const int idler = min(counts_.vector, counts_.scalar);
  // Enough pairable work to close the gap makes every node score alike: with 5 vector, 3 scalar
  // and 4 pairable, 4 > 3 and the score is 6.
  if (counts_.pairable > busier - idler + 1) return (busier + idler + counts_.pairable + 1) / 2;

  if (node.issue_class == IssueClass::BOTH) return busier;
  if (node.pairable) return idler;
  if (node.issue_class == IssueClass::VECTOR) return counts_.vector;
  return node.issue_class == IssueClass::SCALAR ? counts_.scalar : 0;
}

void IssueModel::count(const IrInstruction& instruction, IssueClass issue_class, bool pairable, int step) {
  if (writes_temp_register(instruction)) {
    for (int lane : instruction.written_lanes()) lane_counts_[lane] += step;
  }
  // Pairable work is in neither unit's total, so the surplus tests can weigh it against the gap
  // between them.
  if (pairable && issue_class != IssueClass::BOTH) {
    counts_.pairable += step;
    return;
  }
  if (is_one_of(issue_class, IssueClass::VECTOR, IssueClass::BOTH)) counts_.vector += step;
  if (is_one_of(issue_class, IssueClass::SCALAR, IssueClass::BOTH)) counts_.scalar += step;
}

}  // namespace tessu::compiler
