/*
 * Evaluates instructions lane by lane from constant inputs and keeps the results by instruction
 * id. A source channel is known either because its writer is a literal or because that writer was
 * folded earlier, so writers have to be folded before their readers are asked about; until then a
 * channel counts as unknown.
 */
#include "compiler/opt/addresses/known_channels.h"

#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/lane_folding.h"

namespace tessu::compiler {

std::optional<uint32_t> KnownChannels::of(const IrOperand& operand, int lane) const {
  const int channel = operand.swizzle[lane];
  const IrInstruction* writer =
      operand.producer && is_channel(channel) ? find_component_writer(*operand.producer, channel) : nullptr;
  if (!writer) return std::nullopt;
  if (literal_channel_defined(*writer, channel)) return operand.apply_modifiers(writer->literal().keys[channel].bits);
  const std::optional<ChannelValues> result = results_.get(writer->id());
  return result ? std::optional(operand.apply_modifiers((*result)[channel])) : std::nullopt;
}

std::optional<uint32_t> KnownChannels::single_constant_value(const IrOperand& operand) const {
  const Lanes lanes = operand.swizzle.used_lanes();
  if (lanes.empty()) return std::nullopt;
  const std::optional<uint32_t> value = of(operand, lanes.first());
  // An unknown lane fails this comparison too, since an empty optional differs from a full one.
  // Lanes delivering 4 and 4 give 4; 4 and unknown give nothing.
  return all_of(lanes, [&](int lane) { return of(operand, lane) == value; }) ? value : std::nullopt;
}

std::optional<ChannelValues> KnownChannels::fold(const IrInstruction& instruction) {
  ChannelValues values{};
  for (int lane : instruction.written_lanes()) {
    const std::optional<uint32_t> value =
        fold_lane(instruction, lane, [&](const IrOperand& operand, int from) { return of(operand, from); });
    if (!value) return std::nullopt;
    values[lane] = *value;
  }
  return results_.at(instruction.id()) = values;
}

}  // namespace tessu::compiler
