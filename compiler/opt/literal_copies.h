// Lets the readers of a pixel input's copy read the input itself:  mov(in) -> in,  in * 1.0 -> in.
// A factor, a scale, a saturate or a swizzle makes the copy another value, and it stays. Needs SSA form; the copies
// are left for dead-code elimination.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void propagate_literal_copies(ShaderUnit& unit);

}  // namespace tessu::compiler
