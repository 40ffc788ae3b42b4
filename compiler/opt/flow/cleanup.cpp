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
// producers. Calls erased_from(block) for each instruction that it erases.
template <typename Visitor>
void erase_unread(PtrVector<IrInstruction>& work, Visitor erased_from) {
  while (!work.empty()) {
    IrInstruction& instruction = *work.take_last();
    if (!instruction.is_live() || instruction.use_count() != 0 || has_effect(instruction) ||
        index_move_from_lds(instruction)) {
      continue;
    }
    for (const IrOperand& source : instruction.all_sources()) {
      if (source.producer) work.push_back(source.producer);
    }
    erased_from(*instruction.block());
    instruction.erase();
  }
}

// The region around the block, when it holds nothing but its own control any more.
Block* emptied_region_around(const Block& block) {
  Block* const header = find_enclosing_region_header(block);
  if (!header || !header->is_region_header()) return nullptr;
  return region_is_empty(*header, closing_footer_of(*header)) ? header : nullptr;
}

// The region that erasing from the block may have left empty: its own, for a header or a footer, or else the one around
// it. A block that still holds code keeps the region around it.
Block* region_emptied_from(Block& block) {
  Block* const own = block.is_region_header() ? &block : block.is_region_footer() ? &header_of(block) : nullptr;
  if (own) return region_is_empty(*own, closing_footer_of(*own)) ? own : nullptr;
  return block.is_empty() ? emptied_region_around(block) : nullptr;
}

// The blocks that a sweep has gone past, which lie before the block that it is at. Code erased further on may empty a
// region among them; the sweep goes back to it rather than leaving it, and a pass of dead-code elimination, to the next
// sweep.
class SweptBlocks {
 public:
  explicit SweptBlocks(ShaderUnit& unit)
      : passed_(unit.scratch(), unit.block_id_count()),
        is_emptier_(unit.scratch(), unit.block_id_count()),
        emptier_(unit.scratch()),
        behind_(unit.scratch()) {}

  void pass(const Block& block) { set(passed_, block, true); }

  // A block that has lost code since the sweep last went on.
  void erased_from(Block& block) {
    if (block.id() >= is_emptier_.size() || is_emptier_.test(block.id())) return;
    is_emptier_.set(block.id());
    emptier_.push_back(&block);
  }

  // Where the sweep goes on from the given block: the first of the regions that it has gone past and that are empty
  // now, the given one among them, around a block that lost code; or else that block.
  Block* go_back_to_emptied(Block& resume, Block* emptied) {
    if (emptied) behind_.push_back(emptied);
    for (Block* block : emptier_) {
      set(is_emptier_, *block, false);
      Block* const header = region_emptied_from(*block);
      if (header && passed_.test(header->id())) behind_.push_unique(header);
    }
    emptier_.clear();

    Block* first = &resume;
    for (Block* block = &resume; block && !behind_.empty(); block = block->prev()) {
      set(passed_, *block, false);
      if (behind_.remove(block)) first = block;
    }
    return first;
  }

 private:
  // Blocks made since the sweep began have no place in the sets.
  static void set(BitSet& blocks, const Block& block, bool value) {
    if (block.id() >= blocks.size()) return;
    if (value) {
      blocks.set(block.id());
    } else {
      blocks.reset(block.id());
    }
  }

  BitSet passed_;
  BitSet is_emptier_;
  PtrVector<Block> emptier_;
  PtrVector<Block> behind_;
};

// Each of these three answers the block at which the sweep goes on, or null when it has changed nothing.

// The code that only the region's controls needed goes with it, so that the sweep can take the region around it at
// once: a nest of emptied regions would otherwise take a sweep and a pass of dead-code elimination for each level.
Block* remove_if_empty(Block& header, SweptBlocks& swept) {
  Block& end = closing_footer_of(header);
  Block* const before = header.first_simple_or_entry_predecessor();
  Block* const after = end.first_simple_or_exit_successor();
  if (!before || !after || !region_is_empty(header, end)) return nullptr;

  const bool erases_dead_code = header.unit().option_enabled(Option::DEAD_CODE_ELIMINATION);
  PtrVector<IrInstruction> controls_read = producers_of_controls(header, end);
  empty_region(header, end);
  remove_region(header, end);
  Block* const resume = merge_straight_line_pair(*before, *after) ? before : after;
  if (!erases_dead_code) return resume;
  bool erased = false;
  erase_unread(controls_read, [&](Block& block) {
    erased = true;
    swept.erased_from(block);
  });
  if (!erased) return resume;
  return swept.go_back_to_emptied(*resume, resume->is_empty() ? emptied_region_around(*resume) : nullptr);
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

Block* clean_up(Block& block, SweptBlocks& swept) {
  if (block.is_simple()) return remove_if_idle(block);
  if (!block.is_region_header()) return nullptr;
  if (Block* next = remove_if_empty(block, swept)) return next;
  return block.is_if_header() ? put_work_first(block.to<IfHeaderBlock>()) : nullptr;
}

bool sweep(ShaderUnit& unit) {
  bool changed = false;
  SweptBlocks swept(unit);
  for (Block* block = &unit.entry(); block;) {
    swept.pass(*block);
    Block* const resume = clean_up(*block, swept);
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
