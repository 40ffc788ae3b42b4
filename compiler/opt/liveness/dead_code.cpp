/*
 * Marks backwards what the instructions with an effect need, then sweeps the unmarked ones away in
 * one step. An instruction with an effect that writes nothing is neither marked nor erased, so its
 * sources may die under it; those are pointed at an undefined value once the sweep is done.
 */
#include "compiler/opt/liveness/dead_code.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/opt/liveness/undefined_value.h"

namespace tessu::compiler {
namespace {

// The pinned roots keep their order, but the others may not: from a, p, b, q with p and q pinned,
// the swaps give p, q, b, a.
void put_pinned_roots_first(ShaderUnit& unit) {
  int front = 0;
  for (int i = 0; i < unit.roots().size(); ++i) {
    if (unit.roots()[i]->is_pinned()) unit.swap_roots(front++, i);
  }
}

// Answers the mark that the needed instructions carry. A root that writes nothing needs nothing.
int mark_needed(ShaderUnit& unit) {
  const int needed = unit.new_visit();
  PtrVector<IrInstruction> pending(unit.scratch());
  const auto need = [&](IrInstruction* instruction) {
    // The mark is set before the push, so each instruction is listed once and the walk ends even
    // when phis feed each other round a loop.
    if (instruction && std::exchange(instruction->mark, needed) != needed) pending.push_back(instruction);
  };

  for_each_instruction(unit, [&](IrInstruction& instruction) {
    if (has_effect(instruction) && !instruction.written_lanes().empty()) need(&instruction);
  });
  while (!pending.empty()) {
    for (const IrOperand& source : pending.take_last()->all_sources()) need(source.producer);
  }
  return needed;
}

// Erasing waits for the whole sweep, so that a value with many dead readers loses them in one step.
void note_dead(IrInstruction& instruction, PtrVector<IrInstruction>& dead) {
  // With the move gone nothing takes the result from the access, so the access changes to the
  // opcode that returns none. This needs the move's source, so it comes before the erasure.
  if (IrInstruction* access = index_move_from_lds(instruction) ? instruction.producer(1) : nullptr) {
    access->change_opcode(lds_result_free_opcode(access->opcode()));
  }
  dead.push_back(&instruction);
}

}  // namespace

void eliminate_dead_code(ShaderUnit& unit) {
  put_pinned_roots_first(unit);
  const int needed = mark_needed(unit);

  PtrVector<IrInstruction> dead(unit.scratch()), idle_roots(unit.scratch());
  for_each_instruction(unit, [&](IrInstruction& instruction) {
    if (instruction.mark == needed) return;
    if (!has_effect(instruction)) return note_dead(instruction, dead);
    idle_roots.push_back(&instruction);
  });
  IrInstruction::erase_all(dead);

  UndefinedValue undefined(unit);
  for (IrInstruction* root : idle_roots) {
    // A producer that something else needed is still live and stays as the source.
    for (int k : root->all_source_indices()) {
      if (root->producer(k) && !root->producer(k)->is_live()) root->set_producer(k, &undefined.get());
    }
  }
}

}  // namespace tessu::compiler
