// Trades program size for loop overhead, within a budget that a retry tightens when the program has grown too long.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Replaces each loop whose count is known, and that has no break or continue, by that many copies of its body, inner
// loops first. What the loop index addressed is then addressed directly. Works before SSA construction and after it,
// where it keeps the phis and the dominator tree right. Answers whether any loop is gone.
bool unroll_loops(ShaderUnit& unit);

// Before SSA construction: each pass of a loop that only its breaks end runs the body four times. The copies of the
// loop's breaks and continues join the two vectors.
void unroll_loops_by_four(ShaderUnit& unit, PtrVector<JumpBlock>& breaks, PtrVector<JumpBlock>& continues);

}  // namespace tessu::compiler
