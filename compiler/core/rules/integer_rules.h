// Rules that remove negations from integer sums, where -y is 0 - y. Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// x + -y  ->  x - y
bool fold_add_of_negation(IrInstruction& add);

// -(-y)  ->  y
bool fold_double_negation(IrInstruction& subtract);

// x - -y  ->  x + y
bool fold_subtract_of_negation(IrInstruction& subtract);

// -(a - b)  ->  b - a
bool fold_negated_difference(IrInstruction& subtract);

}  // namespace tessu::compiler
