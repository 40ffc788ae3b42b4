// Moves output scales back into the instructions that make the operands, where they may cancel or cost nothing:
//
//   (a + b) * 2^s  ->  a * 2^s + b * 2^s          (a * b) * 2^s  ->  (a * 2^s) * b
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// Whether every instruction that supplies these channels of the value can add the scale to its own, unseen by any but
// the value's one reader; and doing so.
bool can_push_output_scale(IrInstruction& value, int scale, Lanes channels);
void push_output_scale(IrInstruction& value, int scale, Lanes channels);

// Pushes the scale of an add, a multiply or a multiply-add as far back as it goes.
// Answers whether the instruction itself was an add that lost its scale.
bool propagate_output_scale(IrInstruction& instruction);

}  // namespace tessu::compiler
