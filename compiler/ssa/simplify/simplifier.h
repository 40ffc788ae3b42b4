// The per-channel simplifier: rewrites one instruction, while renaming numbers it, from what is known of the values in
// each lane of its sources. It folds constants, applies the identities of the arithmetic and decides branches.
//
// It needs the state's key up to date, and leaves it so. Whatever it puts behind the instruction is numbered, and
// simplified in its turn, when the walk comes to it.
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

// Between the beginning and the finishing of the state of anything but a phi.
void run_value_simplifier(ValueNumbering& numbering, ValueState& state);

// After the finishing, for the instructions that will read its values.
void record_value_classes(ValueNumbering& numbering, ValueState& state);

}  // namespace tessu::compiler
