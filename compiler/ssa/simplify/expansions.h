// Breaks up, before they are numbered, the instructions that the target would rather have in pieces. The first piece
// stays in the instruction's place, and the walk comes to the others.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// r.xyw = a + b  ->  t.w = a + b;  r.xy = a + b, keeping t
void split_w_when_needed(IrInstruction& instruction);

// r = a . b  ->  t = a.z * b.z;  t = a.y * b.y + t;  r = a.x * b.x + t
void expand_dot_product(IrInstruction& dot);

}  // namespace tessu::compiler
