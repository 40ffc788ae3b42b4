// Whether one block dominates another, in constant time once the dominator tree is numbered: a dominates b exactly when
// b's number lies in the span of a's subtree. Any change to the tree spoils the numbers. Until the tree is numbered
// again, a question walks up from b as it always could, and the tree is numbered only once such walks have cost as
// much as numbering it, so that a pass that changes the tree between its questions pays no more than the walks.
#pragma once

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class Block;
class ShaderUnit;

class DominatorNumbering {
 public:
  explicit DominatorNumbering(Arena& arena) : first_(arena), last_(arena), work_(arena) {}

  bool dominates(const Block& a, const Block& b);
  void invalidate() {
    numbered_ = false;
    walked_ = 0;
  }

 private:
  bool is_numbered(const Block& block) const;
  void number(const ShaderUnit& unit);

  Vector<int> first_;  // by block id: the block's own number, -1 when it is in no tree
  Vector<int> last_;   // by block id: the highest number in its subtree
  Vector<const Block*> work_;
  bool numbered_ = false;
  int walked_ = 0;
};

}  // namespace tessu::compiler
