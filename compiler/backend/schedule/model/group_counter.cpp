/*
 * Tracks where the open clause began and when the last fetch issued, and starts a new clause at a
 * node that depends on a fetch of the open one.
 */
#include "compiler/backend/schedule/model/group_counter.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

void GroupCounter::reset() {
  // These values make fetch_in_clause false until a fetch issues.
  clause_start_ = 1;
  last_fetch_cycle_ = 0;
}

void GroupCounter::accept(SchedNode& node) {
  if (waits_for_open_clause(node)) begin_clause_at(node);
  note_fetch(node);
}

bool GroupCounter::is_fetch(const IrInstruction& instruction) const { return is_memory_or_fetch(instruction); }

void GroupCounter::begin_clause_at(const SchedNode& node) {
  node.instruction->flags.set(InstructionFlag::CLAUSE_BOUNDARY);
  clause_start_ = node.issue_cycle;
}

void GroupCounter::note_fetch(const SchedNode& node) {
  if (is_fetch(*node.instruction)) last_fetch_cycle_ = node.issue_cycle;
}

bool GroupCounter::waits_for_open_clause(const SchedNode& node) const {
  if (node.instruction->has(InstructionFlag::TAKES_NO_SLOT)) return false;
  // A fetch that issued before the clause began no longer holds the node back.
  return any_of(node.in_edges,
                [&](const SchedEdge* edge) { return edge->carries_fetch && edge->from->issue_cycle >= clause_start_; });
}

}  // namespace tessu::compiler
