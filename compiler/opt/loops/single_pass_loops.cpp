#include "compiler/opt/loops/single_pass_loops.h"

#include "compiler/core/flow/dead_blocks.h"
#include "compiler/opt/loops/loop_body.h"
#include "compiler/opt/loops/loop_index.h"

namespace tessu::compiler {
namespace {

bool is_sure_to_run(const LoopHeaderBlock& loop) {
  return loop.open_ended || (loop.loop_constants_known() && loop.loop_constant_count() > 0);
}

// A jump of the loop inside a loop of its own would belong to that one.
bool holds_jump_of(const Block& header, const LoopHeaderBlock& loop) {
  for (const Block* block = &header; block != &closing_footer_of(header); block = block->next()) {
    const JumpBlock* const jump = block->as<JumpBlock>();
    if (jump && jump->loop == &loop) return true;
  }
  return false;
}

// The break that every pass comes to before anything could take it round again or out another way; null when there is
// none. Ifs that cannot jump and inner loops are passed over whole.
JumpBlock* break_of_every_pass(const LoopHeaderBlock& loop) {
  for (Block* block = loop.successor(); block && block != loop.footer; block = block->successor()) {
    if (block->is_break()) return &block->to<JumpBlock>();
    if (block->is_continue() || (block->is_if_header() && holds_jump_of(*block, loop))) return nullptr;
    if (block->is_region_header()) block = &closing_footer_of(*block);
  }
  return nullptr;
}

// No pass gets beyond the break.
void drop_code_behind(JumpBlock& leave, LoopHeaderBlock& loop) {
  while (leave.next() != loop.footer) {
    Block& dead = *leave.next();
    while (!dead.successors.empty()) remove_edge(dead, *dead.successors.back());
    while (!dead.predecessors.empty()) remove_edge(*dead.predecessors.back(), dead);
    erase_dead_block(dead);
  }
}

}  // namespace

void unwrap_single_pass_loops(ShaderUnit& unit) {
  if (!unit.option_enabled(Option::SINGLE_PASS_LOOPS) || subroutines_may_read_loop_index(unit)) return;
  for (LoopHeaderBlock* loop : loops_from_last(unit)) {
    if (loop->break_count <= 0 || !is_sure_to_run(*loop)) continue;
    JumpBlock* const leave = break_of_every_pass(*loop);
    if (!leave || !LoopIndexUses(*loop, body_blocks(*loop)).empty()) continue;
    drop_code_behind(*leave, *loop);
    dissolve_loop(*loop);
    ++unit.statistics.single_pass_loops;
  }
}

}  // namespace tessu::compiler
