// The two walks of the combiner. Each visits what the roots need, sources before their readers, and hands every
// instruction to the target's hook for that walk. Both need SSA form and leave dead instructions behind.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

// Early, while control flow is still as it was written: finds values that are computed twice.
void combine_walk_values(ShaderUnit& unit);

// Late: applies the peephole rules and does away with copies. An instruction that changed is visited again by the
// next reader that leads to it.
void combine_walk_roots(ShaderUnit& unit);

}  // namespace tessu::compiler
