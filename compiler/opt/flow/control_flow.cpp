/*
 * Runs the control-flow stage of the optimiser in a fixed order: values and ifs, then loops, then
 * if conversion, and last the peephole walk. Options and the shader kind gate most steps, and the
 * target's hooks run between them.
 */
#include "compiler/opt/flow/control_flow.h"

#include "compiler/core/flow/regions.h"
#include "compiler/opt/addresses/relative_addresses.h"
#include "compiler/opt/combine/walks/walks.h"
#include "compiler/opt/flow/equal_ifs.h"
#include "compiler/opt/flow/if_conversion.h"
#include "compiler/opt/flow/sinking.h"
#include "compiler/opt/inputs/partial_inputs.h"
#include "compiler/opt/liveness/dead_code.h"
#include "compiler/opt/loops/hardware_loops.h"
#include "compiler/opt/loops/unrolling.h"
#include "compiler/ssa/redundant_phis.h"

namespace tessu::compiler {
namespace {

bool places_fetches(const ShaderUnit& unit) {
  return unit.is_pixel() && unit.option_enabled(Option::CODE_SINKING) &&
         !unit.target().has(TargetFlag::NO_CODE_SINKING) &&
         unit.compiler().settings.compile_mode != CompileMode::NO_CODE_SINKING;
}

void optimise_values_and_ifs(ShaderUnit& unit) {
  if (unit.option_enabled(Option::REDUNDANT_PHI_REMOVAL)) remove_redundant_phis(unit);
  // This walk looks for values that are computed twice, and it runs before ifs are merged and
  // before code is hoisted or sunk.
  combine_walk_values(unit);
  merge_equal_ifs(unit);
  mark_if_regions(unit);
  if (places_fetches(unit)) {
    // This option works in reverse: enabling it turns the hoisting off.
    if (!unit.option_enabled(Option::NO_FIRST_BLOCK_HOISTING)) hoist_to_first_block(unit);
    sink_into_if_arms(unit);
  }
  if (unit.kind == ShaderKind::COMPUTE) unit.target().control_flow_hook_compute(unit);
}

// A loop that has gained a count may unroll, and in an unrolled loop the indexes are constants.
void optimise_loops(ShaderUnit& unit) {
  // Unrolling is tried only after a hardware loop has been formed. The edges are then split
  // whether or not anything unrolled.
  if (!form_hardware_loops(unit)) return;
  if (unroll_loops(unit)) {
    if (unit.option_enabled(Option::RELATIVE_ADDRESS_FOLDING)) fold_relative_addresses(unit);
    eliminate_dead_code(unit);
  }
  split_region_edges(unit);
}

}  // namespace

void optimise_control_flow(ShaderUnit& unit) {
  if (unit.option_enabled(Option::COMBINER)) optimise_values_and_ifs(unit);
  unit.target().control_flow_hook(unit);

  if (unit.option_enabled(Option::HARDWARE_LOOPS)) optimise_loops(unit);
  if (unit.is_pixel()) unit.target().control_flow_hook_pixel(unit);
  if (unit.option_enabled(Option::IF_CONVERSION)) convert_ifs(unit);
  if (unit.option_enabled(Option::PARTIAL_INTERFACE_MERGING)) merge_partial_interfaces(unit);
  // Runs even with the combiner option off. The walk leaves dead instructions behind, so the
  // elimination has to follow it.
  combine_walk_roots(unit);
  eliminate_dead_code(unit);
}

}  // namespace tessu::compiler
