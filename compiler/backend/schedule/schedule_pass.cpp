/*
 * Runs the optional rewrites and the preparation, then schedules the blocks that are not empty in
 * order, with one state that carries running totals across them.
 */
#include "compiler/backend/schedule/schedule_pass.h"

#include "compiler/backend/schedule/list/schedule_block.h"
#include "compiler/backend/schedule/prepare/fixed_liveness.h"
#include "compiler/backend/schedule/prepare/prepare_program.h"
#include "compiler/backend/schedule/prepare/scalar_chains.h"
#include "compiler/opt/block_reordering.h"

namespace tessu::compiler {

void schedule_pass(ShaderUnit& unit) {
  if (unit.option_enabled(Option::LITERAL_CHAIN_REASSOCIATION)) reassociate_scalar_chains(unit);
  if (unit.option_enabled(Option::BLOCK_REORDERING)) reorder_blocks(unit);
  prepare_program(unit);

  const FixedLiveness liveness(unit);
  SchedulerState state(unit);
  for (Block& block : unit.blocks()) {
    if (!block.is_empty()) schedule_block(state, block, liveness.live_out(block));
  }
  // Called once for all blocks, so it has to wait until the last one has taken its registers.
  state.registers.reserve_used_registers();
}

}  // namespace tessu::compiler
