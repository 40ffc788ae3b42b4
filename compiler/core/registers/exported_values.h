// What SSA construction tells the packing of interface registers, which stands above it.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

struct ExportedValues {
  IrInstruction* instruction;
  // Lanes with equal numbers carry equal values, in this export or in any other. A lane that is not computed has 0.
  std::array<int32_t, LANE_COUNT> numbers;
};

// One lane of an output register.
struct InterfacePlace {
  RegisterFile file;
  int number;
  int lane;

  bool operator==(const InterfacePlace& other) const {
    return file == other.file && number == other.number && lane == other.lane;
  }
};

// Where a lane that the program exports is to be found after packing.
struct InterfaceLink {
  DeclComponent usage;
  InterfacePlace declared;
  InterfacePlace packed;
};

// Fits the interpolated outputs into fewer registers, and leaves a link for each of their lanes in the unit's exports.
// Called with every export, once the sources are linked, for a target that collects its interface declarations.
void pack_interface_declarations(ShaderUnit& unit, const Vector<ExportedValues>& exports);

}  // namespace tessu::compiler
