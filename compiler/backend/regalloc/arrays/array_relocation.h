// Moves register arrays out of memory into the general registers above the reserved ones, as far as they fit.
// A write to a known element becomes a move to its register; any other access goes through the address register.
//
// Only a target that spills keeps arrays in memory to begin with. The registers are taken out of allocation.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

// Answers whether any array moved.
bool relocate_register_arrays(ShaderUnit& unit);

}  // namespace tessu::compiler
