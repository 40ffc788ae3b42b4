// The instructions that the scheduler has chosen to issue together. Each but the last of a group is flagged GROUPED,
// and all of them read their sources before any of them writes.
#pragma once

#include "compiler/core/ir/block.h"

namespace tessu::compiler {

struct IssueGroup {
  IrInstruction* first;
  IrInstruction* last;

  Block::Instructions::Forward begin() const { return Block::Instructions::Forward(first); }
  Block::Instructions::Forward end() const { return Block::Instructions::Forward(last->next()); }
};

// Of an instruction between a block's markers.
IssueGroup issue_group_of(IrInstruction& member);

template <typename Visitor>
void for_each_issue_group(const Block& block, Visitor visit) {
  for (IrInstruction* next = block.start_marker().next(); next != &block.end_marker();) {
    const IssueGroup group = issue_group_of(*next);
    next = group.last->next();
    visit(group);
  }
}

template <typename Visitor>
void for_each_issue_group_reversed(const Block& block, Visitor visit) {
  for (IrInstruction* next = block.end_marker().prev(); next != &block.start_marker();) {
    const IssueGroup group = issue_group_of(*next);
    next = group.first->prev();
    visit(group);
  }
}

// The producer of the source stands earlier in the reader's own group.
bool is_local_source(const IrInstruction& reader, int source);

bool is_fetch_clause_instruction(const IrInstruction& instruction);

// The last of what nothing may be put into: the instruction's issue group, or its clause of fetches.
// A block's marker is its own end.
IrInstruction& find_group_end(IrInstruction& instruction);

}  // namespace tessu::compiler
