/*
 * Replaces an addition, multiplication or truncation of constants by a MOVE of a literal that
 * holds the results. All lanes are folded before the instruction is rebuilt, so an answer of false
 * leaves it unchanged.
 */
#include "compiler/core/rewrite/fold_in_place.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/lane_folding.h"

namespace tessu::compiler {
namespace {

// The literal bits of each source are looked up in the lane that the source really reads for this
// result lane, after its swizzle.
std::optional<uint32_t> fold_literals(const IrInstruction& instruction, int lane) {
  return fold_sources(instruction, [&](int k) {
    const std::optional<LiteralKey> constant =
        source_constant(instruction.source(k), source_lane(instruction, k, lane));
    return constant ? std::optional(constant->bits) : std::nullopt;
  });
}

}  // namespace

bool fold_in_place(IrInstruction& instruction) {
  const Lanes lanes = instruction.dest.mask.computed_lanes();
  if (!instruction.is(Opcode::ADD, Opcode::SCALAR_ADD, Opcode::MUL, Opcode::TRUNCATE) || lanes.empty()) return false;

  // A lane that is not written repeats the first that is, and so takes no channel of the literal.
  ChannelValues results{};
  // With mask yz, lanes x and w repeat y, so two channels are enough. This needs a first lane,
  // which is why an empty mask was turned away above.
  for (int lane : ALL_LANES) {
    const std::optional<uint32_t> result = fold_literals(instruction, lanes.has(lane) ? lane : lanes.first());
    if (!result) return false;
    results[lane] = *result;
  }
  instruction.rebuild(Opcode::MOVE, {literal_operand(instruction.unit(), literal_keys(LiteralKind::FLOAT, results))});
  return true;
}

}  // namespace tessu::compiler
