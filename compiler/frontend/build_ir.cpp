/*
 * Runs the front end's steps in a fixed order, each on the unit as the steps before it left it.
 * Translation also returns a record, which carries the pending jumps, the breaks and continues of
 * loops and the indexed ranges to the later steps that take them up.
 */
#include "compiler/frontend/build_ir.h"

#include "compiler/core/flow/register_use.h"
#include "compiler/frontend/completion/implicit_operands.h"
#include "compiler/frontend/completion/indexed_ranges.h"
#include "compiler/frontend/completion/outputs.h"
#include "compiler/frontend/translator/translator.h"
#include "compiler/opt/jumps/jump_lowering.h"
#include "compiler/opt/jumps/subroutine_order.h"
#include "compiler/opt/loops/single_pass_loops.h"
#include "compiler/opt/loops/unrolling.h"

namespace tessu::compiler {

void build_ir(ShaderUnit& unit) {
  TargetDescription& target = unit.target();
  if (!unit.resources.empty()) target.prepare_resource_table(unit);
  target.init_preset_registers(unit);

  TranslationRecord record = translate_input_shader(unit);
  if (record.interface_file != RegisterFile::R) unit.indexed.interpolant_file = record.interface_file;

  // Returns go first, so that none skips what the patches add to the end of the program.
  JumpLowering jumps(unit);
  jumps.lower_jump_instructions(record.pending_jumps);
  target.apply_render_state_patches(unit);
  complete_outputs(unit);
  complete_output_masks(unit);

  // FlowBuilder fills both lists under this same option, with jumps that stand inside an if of
  // their loop.
  if (unit.option_enabled(Option::LOWER_BREAKS_AND_CONTINUES)) {
    unroll_loops_by_four(unit, record.loop_break_blocks, record.loop_continue_blocks);
    jumps.lower_break_blocks(record.loop_break_blocks);
    jumps.lower_continue_blocks(record.loop_continue_blocks);
  }
  order_subroutines(unit);
  unwrap_single_pass_loops(unit);
  unroll_loops(unit);

  add_implicit_operands(unit);
  // Stands behind add_implicit_operands, which passes over writes to OLI and ORI; the copies made
  // here bring their own merge sources.
  place_indexed_ranges(unit, record);

  if (unit.is_pixel()) target.after_pixel_build(unit);
  compute_block_register_use(unit);
}

}  // namespace tessu::compiler
