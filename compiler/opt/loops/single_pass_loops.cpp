#include "compiler/opt/loops/single_pass_loops.h"

#include "compiler/opt/loops/loop_body.h"
#include "compiler/opt/loops/loop_index.h"

namespace tessu::compiler {
namespace {

bool is_sure_to_run(const LoopHeaderBlock& loop) {
  return loop.open_ended || (loop.loop_constants_known() && loop.loop_constant_count() > 0);
}

bool leaves_after_one_pass(const LoopHeaderBlock& loop) {
  return loop.break_count == 1 && loop.continue_count == 0 && loop.footer->prev()->is_break();
}

}  // namespace

void unwrap_single_pass_loops(ShaderUnit& unit) {
  if (!unit.option_enabled(Option::SINGLE_PASS_LOOPS) || unit.has(UnitFlag::INDEX_OUTSIDE_LOOP)) return;
  for (LoopHeaderBlock* loop : loops_from_last(unit)) {
    if (leaves_after_one_pass(*loop) && is_sure_to_run(*loop) && LoopIndexUses(*loop, body_blocks(*loop)).empty()) {
      dissolve_loop(*loop);
      ++unit.statistics.single_pass_loops;
    }
  }
}

}  // namespace tessu::compiler
