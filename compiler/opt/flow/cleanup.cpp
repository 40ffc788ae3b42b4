#include "compiler/opt/flow/cleanup.h"

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/opt/flow/if_inversion.h"
#include "compiler/opt/liveness/dead_code.h"

namespace tessu::compiler {
namespace {

// What the controls of a region read, which may be left without a reader once the region goes.
PtrVector<IrInstruction> producers_of_controls(Block& header, const Block& end) {
  PtrVector<IrInstruction> producers(header.unit().scratch());
  for (Block* block = &header; block != &end; block = block->next()) {
    for (const IrInstruction& control : block->instructions()) {
      for (const IrOperand& source : control.all_sources()) {
        if (source.producer) producers.push_back(source.producer);
      }
    }
  }
  return producers;
}

// Erases what nothing reads and nothing needs for its effect, as dead-code elimination would, starting from the given
// producers. Answers whether it erased any.
bool erase_unread(PtrVector<IrInstruction>& work) {
  bool erased = false;
  while (!work.empty()) {
    IrInstruction& instruction = *work.take_last();
    if (!instruction.is_live() || instruction.use_count() != 0 || has_effect(instruction) ||
        index_move_from_lds(instruction)) {
      continue;
    }
    for (const IrOperand& source : instruction.all_sources()) {
      if (source.producer) work.push_back(source.producer);
    }
    instruction.erase();
    erased = true;
  }
  return erased;
}

// The region around the block, when it holds nothing but its own control any more.
Block* emptied_region_around(const Block& block) {
  Block* const header = find_enclosing_region_header(block);
  if (!header || !header->is_region_header()) return nullptr;
  return region_is_empty(*header, closing_footer_of(*header)) ? header : nullptr;
}

// Each of these three answers the block at which the sweep goes on, or null when it has changed nothing.

// The code that only the region's controls needed goes with it, so that the sweep can take the region around it at
// once: a nest of emptied regions would otherwise take a sweep and a pass of dead-code elimination for each level.
Block* remove_if_empty(Block& header) {
  Block& end = closing_footer_of(header);
  Block* const before = header.first_simple_or_entry_predecessor();
  Block* const after = end.first_simple_or_exit_successor();
  if (!before || !after || !region_is_empty(header, end)) return nullptr;

  const bool erases_dead_code = header.unit().option_enabled(Option::DEAD_CODE_ELIMINATION);
  PtrVector<IrInstruction> controls_read = producers_of_controls(header, end);
  empty_region(header, end);
  remove_region(header, end);
  Block* const resume = merge_straight_line_pair(*before, *after) ? before : after;
  if (!erases_dead_code || !erase_unread(controls_read)) return resume;
  Block* const around = emptied_region_around(*resume);
  return around ? around : resume;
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
