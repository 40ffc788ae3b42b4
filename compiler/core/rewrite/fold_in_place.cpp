#include "compiler/core/rewrite/fold_in_place.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/opcodes/folding.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

std::optional<uint32_t> fold_lane(const IrInstruction& instruction, int lane) {
  uint32_t values[2] = {};
  for (int k : instruction.source_indices()) {
    const std::optional<LiteralKey> constant =
        source_constant(instruction.source(k), source_lane(instruction, k, lane));
    if (!constant) return {};
    values[k - 1] = constant->bits;
  }
  return fold_component(instruction.opcode(), values[0], values[1]);
}

}  // namespace

bool fold_in_place(IrInstruction& instruction) {
  const Lanes lanes = instruction.dest.mask.computed_lanes();
  if (!instruction.is(Opcode::ADD, Opcode::SCALAR_ADD, Opcode::MUL, Opcode::TRUNCATE) || lanes.empty()) return false;

  // A lane that is not written repeats the first that is, and so takes no channel of the literal.
  ChannelValues results{};
  for (int lane : ALL_LANES) {
    const std::optional<uint32_t> result = fold_lane(instruction, lanes.has(lane) ? lane : lanes.first());
    if (!result) return false;
    results[lane] = *result;
  }
  instruction.rebuild(Opcode::MOVE, {literal_operand(instruction.unit(), literal_keys(LiteralKind::FLOAT, results))});
  return true;
}

}  // namespace tessu::compiler
