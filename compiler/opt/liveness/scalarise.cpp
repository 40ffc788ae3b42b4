/*
 * Replaces each phi of a free temporary by a chain of four phis that write one channel each.
 */
#include "compiler/opt/liveness/scalarise.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

void split(IrInstruction& phi) {
  IrInstruction* below = nullptr;
  for (int channel : ALL_LANES) {
    // The phi itself becomes the part for w, so its readers need no change. It is narrowed last,
    // after the clones for x, y and z are made and placed before it in that order.
    IrInstruction& part = channel == W ? phi : insert_before(phi, phi.clone());
    if (channel != W) part.number_by_id(phi.dest.file);
    part.dest.mask = Lanes::only(channel);
    if (below) part.set_merge_source(*below);
    below = &part;
  }
}

}  // namespace

void scalarise(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (instruction.is_phi() && writes_free_temporary(instruction)) {
      split(instruction);
    }
  });
}

}  // namespace tessu::compiler
