// Rules for the float multiply and the multiply-add. Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// (x + 1) * y  ->  mad(x, y, y), and likewise for x - 1
bool expand_multiply_of_offset(IrInstruction& multiply);

// dot(v, 1) * s  ->  dot(v, s)
bool fold_multiply_of_component_sum(IrInstruction& multiply);

// exp2(a) * exp2(b)  ->  exp2(a + b)
bool merge_exp2_product(IrInstruction& multiply);

// mad(x, 2^s, y)  ->  x + y, where what computes x can take the scale.
bool push_power_of_two_multiplier(IrInstruction& mad);

// mad(u + v, 0.5, -v)  ->  (u - v) / 2, with any signs under which half of v cancels.
bool fold_mad_of_half_sum(IrInstruction& mad);

// mad(x, 1, y)  ->  x + y
bool fold_mad_by_one(IrInstruction& mad);

// mad(a.x, b.x, a.y * b.y)  ->  dot2_add(a, b, 0)
bool fuse_mads_to_dot2(IrInstruction& mad);

// mad(a.z, b.z, dot2_add(a, b, 0))  ->  dot3(a, b)
bool fuse_mad_dot2_to_dot3(IrInstruction& mad);

}  // namespace tessu::compiler
