#include "compiler/opt/flow/cleanup.h"

#include "compiler/core/flow/regions.h"
#include "compiler/opt/flow/if_inversion.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

// Each of these three answers the block at which the sweep goes on, or null when it has changed nothing.

Block* remove_if_empty(Block& header) {
  Block& end = closing_footer_of(header);
  Block* const before = header.first_simple_or_entry_predecessor();
  Block* const after = end.first_simple_or_exit_successor();
  if (!before || !after || !region_is_empty(header, end)) return nullptr;

  empty_region(header, end);
  remove_region(header, end);
  return merge_straight_line_pair(*before, *after) ? before : after;
}

Block* put_work_first(IfHeaderBlock& header) {
  const bool pays = header.unit().option_enabled(Option::IF_INVERSION) && has_empty_then_arm(header) &&
                    !header.else_block->is_empty();
  if (!pays) return nullptr;
  invert_if_region(header);
  return header.then_block;
}

// The plain blocks next to a header or a footer stay: they are where copies and hoisted code go.
Block* remove_if_idle(Block& block) {
  if (!block.is_empty() || block.predecessors.size() != 1 || block.successors.size() != 1) return nullptr;
  Block* const before = block.first_simple_or_entry_predecessor();
  Block* const after = block.first_simple_or_exit_successor();
  if (!before || !after) return nullptr;
  remove_block(block, *before, *after);
  return after;
}

Block* clean_up(Block& block) {
  if (block.is_simple()) return remove_if_idle(block);
  if (!block.is_region_header()) return nullptr;
  if (Block* next = remove_if_empty(block)) return next;
  return block.is_if_header() ? put_work_first(block.to<IfHeaderBlock>()) : nullptr;
}

bool sweep(ShaderUnit& unit) {
  bool changed = false;
  for (Block* block = &unit.entry(); block;) {
    Block* const resume = clean_up(*block);
    changed |= resume != nullptr;
    block = resume ? resume : block->next();
  }
  return changed;
}

}  // namespace

void cleanup_cfg(ShaderUnit& unit) {
  while (sweep(unit)) {
    if (unit.option_enabled(Option::DEAD_CODE_ELIMINATION)) eliminate_dead_code(unit);
  }
}

}  // namespace tessu::compiler
