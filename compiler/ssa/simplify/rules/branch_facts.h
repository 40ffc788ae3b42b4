// A branch on x == 0 tells one arm that x is zero and the other that it is not. More follows from how x was made:
//
//   x = a ^ k        is zero      =>  a is k
//   x = (a != 0)     is not zero  =>  a is not zero
//   x = phi(1, y)    is zero      =>  control came by the second edge, which fixes the other phis and an earlier branch
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

// Does nothing for a branch of another kind.
void refine_equality_branch(ValueNumbering& numbering, const IrInstruction& branch);

}  // namespace tessu::compiler
