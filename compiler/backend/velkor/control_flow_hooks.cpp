#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/opt/flow/if_inversion.h"

namespace tessu::compiler {

bool GpuTarget::is_counted_loop_compare(const IrInstruction& branch) const {
  return branch.is(Opcode::BRANCH) && branch.producer(1) && branch.producer(1)->info().is_float_compare();
}

// Coalescing may have taken the last copy out of a then arm.
void GpuTarget::finish_control_flow(ShaderUnit& unit) {
  for (Block& block : unit.blocks()) {
    if (IfHeaderBlock* header = block.as<IfHeaderBlock>(); header && has_empty_then_arm(*header))
      invert_if_region(*header);
  }
}

}  // namespace tessu::compiler
