/*
 * Lets the target assign the output registers, then lowers the exports in one of three ways chosen
 * by the target's traits. The ways differ in where the allocations go and in whether the exports
 * stay put or are worked into the code that computes them. Registers are assigned first because
 * the lowering reads them from the exports.
 */
#include "compiler/backend/exports/lower_exports.h"

#include "compiler/backend/exports/allocations.h"
#include "compiler/backend/exports/indexed_outputs.h"
#include "compiler/backend/exports/output_propagation.h"
#include "compiler/backend/exports/position_outputs.h"
#include "compiler/backend/regalloc/arrays/input_compaction.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

void finish_outputs_for_kind(ShaderUnit& unit) {
  TargetDescription& target = unit.target();
  if (unit.is_vertex()) target.assign_declared_registers(unit);
  if (unit.is_vertex() || unit.kind == ShaderKind::DOMAIN) target.assign_vertex_outputs(unit);
  if (unit.is_pixel()) target.assign_pixel_exports(unit);
}

// Callers erase exports and insert instructions while they work, so they go through this list and
// not through the block.
PtrVector<IrInstruction> exports_of(ShaderUnit& unit) {
  PtrVector<IrInstruction> exports(unit.scratch());
  for (IrInstruction& instruction : unit.exit().instructions()) {
    if (is_export_instruction(instruction)) exports.push_back(&instruction);
  }
  return exports;
}

// One allocation for the position and one for the rest, each as early as it does no harm.
void lower_by_dominators(ShaderUnit& unit) {
  PtrVector<IrInstruction> outputs(unit.scratch());
  IrInstruction* position = nullptr;
  IrInstruction* point_size = nullptr;
  for (IrInstruction* output : exports_of(unit)) {
    switch (output->declaration().file) {
      case RegisterFile::EP: position = output; break;
      case RegisterFile::ES: point_size = output; break;
      default: outputs.push_back(output);
    }
  }
  // The point size may still be null here, when the unit exports none.
  if (position && unit.is_vertex()) allocate_position_outputs(*position, point_size);

  IrInstruction* const colour = unit.exports.colour;
  if (unit.target().traits.counts_extra_export && colour && is_colour_fog_export(*colour)) {
    // It must join the list before the allocation is placed, since the list's size is the number
    // of outputs allocated.
    outputs.push_back(colour)->flags.set(InstructionFlag::FIXED_WRITE);
  }
  if (!unit.is_pixel() && !processes_vertices(unit.kind)) return;

  // All the outputs share this one propagation, and with it the same allocation.
  OutputPropagation propagation(place_export_allocation(unit, outputs.size()));
  for (IrInstruction* output : outputs) propagation.propagate_copy_into_output(*output);
}

// Both allocations and all the exports stay in EXIT.
void lower_by_markers(ShaderUnit& unit) {
  const PtrVector<IrInstruction> exports = exports_of(unit);
  int position_count = 0;
  // Each position output adds one: of 6 exports with 2 in the position group, the allocations get
  // 2 and 4.
  for (const IrInstruction* output : exports) position_count += is_position_group_file(output->dest.file);

  // Placed at the head of EXIT, right behind its phis, with the other allocation next, so both
  // come before the exports.
  IrInstruction& position = unit.exit().insert_after_phis(new_position_allocation(unit, position_count));
  IrInstruction& others = insert_after(position, new_export_allocation(unit, exports.size() - position_count));
  for (IrInstruction* output : exports)
    output->insert_source(is_position_group_file(output->dest.file) ? position : others);
}

// One allocation at the very start, after which an output may be written anywhere.
void lower_from_entry(ShaderUnit& unit) {
  OutputPropagation propagation(place_entry_export(unit));
  for (IrInstruction* output : exports_of(unit)) {
    // This can erase the export when every lane is already written in the register, hence the
    // check before propagation.
    if (output->declaration().indexed) propagate_indexed_output(*output);
    if (output->is_live()) propagation.propagate_copy_into_output(*output);
  }
}

}  // namespace

void lower_exports(ShaderUnit& unit) {
  finish_outputs_for_kind(unit);
  // Happens only when a retry asks for it, after the registers are assigned and before any export
  // is lowered.
  if (unit.compiler().retry.input_compaction) compact_input_registers(unit);

  const TargetTraits& traits = unit.target().traits;
  if (!traits.uses_export_lowering) {
    lower_from_entry(unit);
  } else if (traits.uses_export_markers) {
    lower_by_markers(unit);
  } else {
    lower_by_dominators(unit);
  }

  // Set before the target's hook runs, so the hook sees a unit whose exports are marked as
  // lowered.
  unit.flags.set(UnitFlag::EXPORTS_LOWERED);
  unit.target().after_exports(unit);
}

}  // namespace tessu::compiler
