#include "compiler/core/ir/dominator_numbering.h"

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

bool DominatorNumbering::dominates(const Block& a, const Block& b) {
  if (numbered_ && is_numbered(a) && is_numbered(b)) {
    return first_[a.id()] <= first_[b.id()] && first_[b.id()] <= last_[a.id()];
  }
  int steps = 0;
  const Block* above = &b;
  for (; above && above != &a; above = above->immediate_dominator) ++steps;
  if (!numbered_ && (walked_ += steps) > b.unit().block_id_count()) number(b.unit());
  return above == &a;
}

bool DominatorNumbering::is_numbered(const Block& block) const {
  return block.id() < first_.size() && first_[block.id()] >= 0;
}

// Depth first from each root, the children in order: a subtree's numbers follow its root's without a gap.
void DominatorNumbering::number(const ShaderUnit& unit) {
  first_.clear();
  first_.resize(unit.block_id_count(), -1);
  last_.resize(unit.block_id_count(), -1);
  int next = 0;
  for (const Block& root : unit.blocks()) {
    if (root.immediate_dominator) continue;
    work_.push_back(&root);
    while (!work_.empty()) {
      const Block* block = work_.take_last();
      if (!block) {
        // Back at a subtree's root, whose children are all numbered.
        const Block* finished = work_.take_last();
        last_[finished->id()] = next - 1;
        continue;
      }
      first_[block->id()] = next++;
      work_.push_back(block);
      work_.push_back(nullptr);
      for (const Block* child : block->dominator_children.reversed()) work_.push_back(child);
    }
  }
  numbered_ = true;
}

}  // namespace tessu::compiler
