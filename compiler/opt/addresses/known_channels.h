// The channel values that a walk in program order has found to be constants.
#pragma once

#include <optional>

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

class KnownChannels {
 public:
  explicit KnownChannels(ShaderUnit& unit) : results_(unit.scratch()) {}

  // What the operand delivers in the lane, after its modifiers.
  std::optional<uint32_t> of(const IrOperand& operand, int lane) const;
  // The one value that all the lanes that it uses deliver.
  std::optional<uint32_t> single_constant_value(const IrOperand& operand) const;

  // Works out and remembers the lanes that the instruction writes. Nothing unless all of them are known.
  std::optional<ChannelValues> fold(const IrInstruction& instruction);

 private:
  Vector<std::optional<ChannelValues>> results_;  // by instruction id
};

}  // namespace tessu::compiler
