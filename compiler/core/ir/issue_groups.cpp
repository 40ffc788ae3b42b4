/*
 * Finds how far an instruction's issue group or fetch clause reaches by walking the block's linked
 * list from it. Nothing is stored: flags and opcodes are read anew on each call, so changing
 * either moves the limits at once. The block's markers stop the walks.
 */
#include "compiler/core/ir/issue_groups.h"

#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

using Flag = InstructionFlag;

bool issues_with_next(const IrInstruction& instruction) {
  return instruction.has(Flag::GROUPED) && !is_block_marker(instruction) && !is_block_marker(*instruction.next());
}

bool stands_alone(const IrInstruction& instruction) {
  return is_block_marker(instruction) || is_indexed_write(instruction) ||
         instruction.is(OpcodeCategory::RESOURCE_ACCESS) ||
         (is_indexed_operation(instruction) && instruction.has(Flag::MARKED_INDEXED));
}

}  // namespace

IssueGroup issue_group_of(IrInstruction& member) {
  // After an unflagged instruction, with A and B flagged GROUPED and C not, each of the three
  // gives A to C: B's flag takes in C, and C's lack of one ends the group.
  IssueGroup group{&member, &member};
  while (issues_with_next(*group.first->prev())) group.first = group.first->prev();
  while (issues_with_next(*group.last)) group.last = group.last->next();
  return group;
}

bool is_local_source(const IrInstruction& reader, int source) {
  for (const IrInstruction* earlier = reader.prev(); issues_with_next(*earlier); earlier = earlier->prev()) {
    if (earlier == reader.producer(source)) return true;
  }
  return false;
}

bool is_fetch_clause_instruction(const IrInstruction& instruction) {
  using Category = OpcodeCategory;
  return is_texture_fetch(instruction) ||
         instruction.is(Category::EXPORT_MARKER, Category::WINDOW_READ, Category::INDEXED_READ_ALT,
                        Category::MEMORY_FETCH, Category::MEMORY_UPDATE, Category::RESOURCE_READ,
                        Category::RESOURCE_READ_ALT, Category::GLOBAL_SHARE, Opcode::CONSTANT_BUFFER_READ);
}

IrInstruction& find_group_end(IrInstruction& instruction) {
  // This comes first because a MARKED_INDEXED read can also pass the fetch test below and would
  // then be run into a clause.
  if (stands_alone(instruction)) return instruction;
  if (!is_fetch_clause_instruction(instruction)) return *issue_group_of(instruction).last;

  // The flag is tested on the next instruction, so one marked CLAUSE_BOUNDARY opens a new clause.
  IrInstruction* last = &instruction;
  while (is_fetch_clause_instruction(*last->next()) && !last->next()->has(Flag::CLAUSE_BOUNDARY)) last = last->next();
  return *last;
}

}  // namespace tessu::compiler
