/*
 * Works in three passes over the unit. The first flags the values that the scheduler cannot place
 * or that leave their block, and joins values that want the same register into classes. The second
 * notes the classes that hold a flagged value, and the third flags the rest of their members.
 */
#include "compiler/backend/schedule/prepare/global_values.h"

#include "compiler/backend/schedule/graph/dependence_graph.h"
#include "compiler/backend/schedule/prepare/read_values.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/support/union_find.h"

namespace tessu::compiler {
namespace {

void make_global(IrInstruction& instruction) { instruction.flags.set(InstructionFlag::GLOBAL); }

// The scheduler can place only what it issues in one word, into a register of its own choosing.
bool needs_allocator(const IrInstruction& instruction) {
  if (instruction.is_phi() || instruction.block()->is_any()) return true;
  if (instruction.is(Opcode::LIGHTING)) return !instruction.unit().target().traits.orders_memory_writes;
  if (!writes_temp_register(instruction)) return false;

  const IrInstruction* kept = instruction.merge_producer();
  if (kept && !writes_temp_register(*kept) && !kept->is(OpcodeCategory::UNDEFINED)) return true;
  // True when just one of the two holds. An unscheduled instruction without a fixed register still
  // needs one from somewhere, and a scheduled one with a fixed register leaves the scheduler no
  // choice.
  return is_unscheduled_instruction(instruction) != instruction.has(InstructionFlag::FIXED_DESTINATION);
}

void mark_values_that_leave_their_block(IrInstruction& instruction) {
  if (needs_allocator(instruction)) make_global(instruction);
  for (const IrOperand& source : instruction.all_sources()) {
    for_each_value_read(source, [&](IrInstruction& value, Lanes) {
      // A phi reads its sources at the end of other blocks, so they are flagged even if they are
      // written in the phi's own block.
      if (instruction.is_phi() || value.block() != instruction.block()) make_global(value);
    });
  }
}

// The temporary whose register the instruction would best write.
const IrInstruction* register_partner(const IrInstruction& instruction) {
  const IrInstruction* partner =
      is_plain_full_move(instruction) ? instruction.producer(1) : instruction.merge_producer();
  return partner && writes_temp_register(*partner) ? partner : nullptr;
}

}  // namespace

void mark_global_values(ShaderUnit& unit) {
  UnionFind classes(unit.scratch(), unit.instruction_id_count());
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    mark_values_that_leave_their_block(instruction);
    if (const IrInstruction* partner = register_partner(instruction)) classes.link(partner->id(), instruction.id());
  });

  BitSet global_classes(unit.scratch(), unit.instruction_id_count());
  // This waits for the first pass to end, because a read can flag a value that was visited long
  // before. If b merges into a and another block reads b, a is flagged through their common class.
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    if (instruction.has(InstructionFlag::GLOBAL)) global_classes.set(classes.find(instruction.id()));
  });
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    if (global_classes.test(classes.find(instruction.id()))) make_global(instruction);
  });
}

}  // namespace tessu::compiler
