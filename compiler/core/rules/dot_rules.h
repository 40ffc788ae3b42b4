// Rules for dot products. Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// dot(v * s, w)  ->  dot(v, w) * s, for a broadcast s
bool factor_scalar_out_of_dot(IrInstruction& dot);

// dot3(v, v * rsqrt(dot3(v, v)))  ->  dot3(v, v) * rsqrt(dot3(v, v))
bool fold_length_pattern(IrInstruction& dot);

}  // namespace tessu::compiler
