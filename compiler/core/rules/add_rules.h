// Rules for the float add, most of which fuse it with what it adds. Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// p / 2 + q / 2  ->  (p + q) / 2, for compares p and q. A mask of 0.25 over a test counts as half of a halved compare.
bool merge_scaled_compare_sum(IrInstruction& add);

// a * b + c  ->  mad(a, b, c). The first takes a product that others read too, where that costs no register; the
// second takes one of which the add reads only some lanes.
bool fuse_add_multiply(IrInstruction& add);
bool fuse_add_multiply_simple(IrInstruction& add);

// (v.x + v.y) + v.z  ->  dot3(v, 1)
bool sum_components_to_dot(IrInstruction& add);

// move(x) * 2^s + y  ->  mad(x, 2^s, y), where the unit has that literal.
bool fuse_scaled_move_into_mad(IrInstruction& add);

// mad(a, b, c * d) + z  ->  move(mad(a, b, mad(c, d, z)))
bool reassociate_mad_chain(IrInstruction& add);

// dot3(a, b) + s  ->  dot3_add(a, b, s)
bool fuse_add_into_dot(IrInstruction& add);

}  // namespace tessu::compiler
