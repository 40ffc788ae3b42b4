// The instructions that a unit keeps for their effects, in the order in which they became roots.
//
// Each knows its place on the list, so that finding or dropping one searches nothing. A dropped root leaves a gap,
// which is closed before the list is next read: a pass that drops many roots pays for one closing, not a shift of the
// list for each.
#pragma once

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class IrInstruction;

class RootList {
 public:
  explicit RootList(Arena& arena) : roots_(arena), places_(arena) {}

  const PtrVector<IrInstruction>& list() const;
  bool contains(const IrInstruction& instruction) const;
  // Each answers whether the list changed.
  bool add(IrInstruction& instruction);
  bool remove(const IrInstruction& instruction);
  void swap(int i, int j);

 private:
  void close_gaps() const;

  mutable PtrVector<IrInstruction> roots_;
  // By the instructions' ids: one past each one's place on the list, and 0 for those not on it.
  mutable Vector<int> places_;
  mutable int gaps_ = 0;
};

}  // namespace tessu::compiler
