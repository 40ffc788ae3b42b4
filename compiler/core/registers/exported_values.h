// What SSA construction tells the packing of interface registers, which stands above it.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

struct ExportedValues {
  IrInstruction* instruction;
  // Lanes with equal numbers carry equal values, in this export or in any other. A lane that is not computed has 0.
  std::array<int32_t, LANE_COUNT> numbers;
};

// Called with every export, once the sources are linked, for a target that collects its interface declarations.
void pack_interface_declarations(ShaderUnit& unit, const Vector<ExportedValues>& exports);

}  // namespace tessu::compiler
