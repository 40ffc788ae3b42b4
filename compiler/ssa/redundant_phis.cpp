#include "compiler/ssa/redundant_phis.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// The phis that are replaced leave their sources' lists of readers together at the end. One at a time, each would
// search a list that the readers of the phis replaced before it have lengthened: where many phis merge one value, as
// the entries of subroutines that each read the same input do, that is the square of the phis. A phi that is replaced
// no longer counts as a phi to remove, and nothing reads it, so the lists' other readers, in their order, are the same.
void remove_redundant_phis(ShaderUnit& unit) {
  PtrVector<IrInstruction> work(unit.scratch()), replaced(unit.scratch());
  for (const Block& block : unit.blocks()) {
    for (IrInstruction& phi : block.phis()) work.push_back(&phi);
  }

  const int gone = unit.new_visit();
  while (!work.empty() && unit.counters.phi_removals < unit.compiler().limits.phi_removal_limit) {
    IrInstruction& phi = *work.take_last();
    IrInstruction* const value = phi.is_live() && phi.mark != gone ? sole_source_producer(phi) : nullptr;
    if (!value) continue;

    for (IrInstruction* user : phi.users()) {
      if (user->is_phi() && user != &phi) work.push_back(user);
    }
    phi.replace_all_uses_with(*value);
    phi.mark = gone;
    replaced.push_back(&phi);
    ++unit.counters.phi_removals;
  }
  IrInstruction::erase_all(replaced);
}

}  // namespace tessu::compiler
