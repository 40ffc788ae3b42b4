// Fetches with explicit gradients, looked at once their sources are linked.
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

// Gradients that the hardware would work out by itself are dropped:  sample(p, ddx(p), ddy(p))  ->  sample(p).
// Under an option, a fetch whose gradients vary freely is erased in favour of one with an explicit level, which is
// built right behind it.
void simplify_gradient_fetch(ValueNumbering& numbering, IrInstruction& fetch);

}  // namespace tessu::compiler
