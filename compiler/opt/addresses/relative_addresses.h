// After a loop is unrolled its counter is a constant in each copy. One walk in program order folds the arithmetic on
// it, and turns what it indexed into direct accesses:   c[a0 + 4], a0 = 3   ->   c7 Needs SSA form with dominators;
// dead-code elimination should follow.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void fold_relative_addresses(ShaderUnit& unit);

}  // namespace tessu::compiler
