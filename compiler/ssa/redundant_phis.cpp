#include "compiler/ssa/redundant_phis.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void remove_redundant_phis(ShaderUnit& unit) {
  PtrVector<IrInstruction> work(unit.scratch());
  for (const Block& block : unit.blocks()) {
    for (IrInstruction& phi : block.phis()) work.push_back(&phi);
  }

  while (!work.empty() && unit.counters.phi_removals < unit.compiler().limits.phi_removal_limit) {
    IrInstruction& phi = *work.take_last();
    IrInstruction* const value = phi.is_live() ? sole_source_producer(phi) : nullptr;
    if (!value) continue;

    for (IrInstruction* user : phi.users()) {
      if (user->is_phi() && user != &phi) work.push_back(user);
    }
    phi.replace_all_uses_with(*value);
    phi.erase();
    ++unit.counters.phi_removals;
  }
}

}  // namespace tessu::compiler
