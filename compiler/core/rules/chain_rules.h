// Rules for chains of one associative and commutative operation, here written +. Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// Gathers the constants of the chain under this root into one, where the unit has a literal for it, and halves the
// depth of a long chain. Answers only whether the root became a move.
//
//   (x + 1) + 2  ->  x + 3          (((a + b) + c) + d) + e  ->  ((a + b) + c) + (e + d)
bool combine_chain_constants(IrInstruction& root);

// The same for the product of a multiply-add. Answers whether it became an add.
bool combine_mad_product_chain(IrInstruction& mad);

// (x + s) + k  ->  (s + k) + x, for broadcasts s and k, whose sum takes one lane. Source `link` is the inner operation.
bool hoist_constant_into_link(IrInstruction& instruction, int link);

}  // namespace tessu::compiler
