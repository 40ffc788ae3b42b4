// The ways in which the Velkor processor differs from one stage to the other.
#pragma once

#include "compiler/core/target/target_description.h"

namespace tessu::compiler {

// K0 to K2 hold the same three vectors in every program.
constexpr int PRESET_REGISTER_COUNT = 3;

struct TargetProfile {
  static TargetProfile vertex();
  static TargetProfile pixel();

  RegisterTypeMap register_types;
  int float_constant_limit;
  int register_window_first;
  int register_window_last;
  bool allocates_downwards;  // The stages share the constant files, and fill them from opposite ends.
  int instruction_limit = MAX_INSTRUCTION_LIMIT;
};

}  // namespace tessu::compiler
