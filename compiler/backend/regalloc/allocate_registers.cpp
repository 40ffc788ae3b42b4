/*
 * Drives register allocation as a loop of attempts. The unit is prepared once: arrays are moved,
 * register groups are collected from the target's hooks, and fixed partial writes are split. Each
 * attempt then builds a new AllocatorState and tries to colour it. A failure hands the state to
 * the spiller and starts over; a success writes the registers into the instructions.
 */
#include "compiler/backend/regalloc/allocate_registers.h"

#include "compiler/backend/regalloc/arrays/array_relocation.h"
#include "compiler/backend/regalloc/coalescing.h"
#include "compiler/backend/regalloc/colouring.h"
#include "compiler/backend/regalloc/index_pinning.h"
#include "compiler/backend/regalloc/spilling.h"
#include "compiler/core/flow/block_order.h"

namespace tessu::compiler {
namespace {

Vector<RegisterGroup> run_target_kind_hooks(ShaderUnit& unit) {
  // Kept in the arena, since the scratch memory is released between attempts and the groups serve
  // all of them.
  Vector<RegisterGroup> groups(unit.arena());
  if (processes_vertices(unit.kind)) unit.target().vertex_kind_hook(groups);
  if (unit.is_pixel()) unit.target().pixel_kind_hook(groups);
  unit.target().kind_hook_final(groups);
  return groups;
}

bool try_colouring(AllocatorState& state, const Vector<RegisterGroup>& groups) {
  // With every value fixed already there is nothing to colour.
  if (state.value_count() == state.fixed_count()) return true;

  mark_register_groups(state, groups);
  if (state.is_retry) mark_unspillable_values(state);
  coalesce_copies(state, compute_component_liveness(state));
  form_register_groups(state, groups);
  if (state.is_retry) compute_spill_costs(state);
  return colour_graph(state);
}

void assign_registers(AllocatorState& state) {
  erase_removed_copies(state);
  for_each_instruction(state.unit, [&](IrInstruction& instruction) {
    const int value = state.value_of(&instruction);
    if (value == NO_VALUE) return;
    instruction.dest.number = state.nodes[value].value_register;
    instruction.flags.set(InstructionFlag::FIXED_DESTINATION);
    state.unit.physical.reserve(instruction.dest.number);
  });
}

}  // namespace

void allocate_registers(ShaderUnit& unit) {
  relocate_register_arrays(unit);
  const Vector<RegisterGroup> groups = run_target_kind_hooks(unit);
  if (unit.target().pins_indexed_temporaries()) pin_index_registers(unit);
  if (unit.target().has(TargetFlag::SPILLS_REGISTERS)) mark_rematerialisable(unit);
  // Two different fixed registers cannot be merged by coalescing, so the kept channels need a move
  // of their own first.
  split_fixed_partial_writes(unit);
  compute_block_weights(unit);

  // The release runs after the body's state has been destroyed, so nothing of the failed attempt
  // still points into the scratch memory.
  for (Spiller spiller;; unit.scratch().release()) {
    AllocatorState state(unit, spiller.has_spilled());
    if (try_colouring(state, groups)) {
      assign_registers(state);
      if (spiller.has_spilled()) compact_spill_slots(unit);
      return;
    }
    spiller.relax(state);
  }
}

}  // namespace tessu::compiler
