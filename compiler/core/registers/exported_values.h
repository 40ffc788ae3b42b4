// What SSA construction tells the packing of interface registers, and what packing leaves in the unit.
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

}  // namespace tessu::compiler
