// Rules for the operations that choose among their sources: minimum, maximum and the selects.
// Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// min(max(x, 0), 1)  ->  saturate(x), in either order
bool fold_min_max_to_saturate(IrInstruction& outer);

// max(x, -x)  ->  |x|          min(x, -x)  ->  -|x|
bool fold_min_max_to_abs(IrInstruction& instruction);

// A select whose literal condition goes the same way in every lane becomes a move.
bool fold_select_with_known_condition(IrInstruction& select);

// x == 0 ? a : b  ->  -|x| >= 0 ? a : b          x > 0 ? a : b  ->  -x >= 0 ? b : a
bool turn_into_select_ge(IrInstruction& select);

// The rest are for that form.

// x >= 0 ? x : -x  ->  |x|
bool fold_select_to_abs(IrInstruction& select);

// 0.5 - x >= 0 ? a : b  ->  x > 0.5 ? b : a
bool fold_select_of_half_offset(IrInstruction& select);

// (x >= 0 ? 1 : -1) >= 0 ? a : b  ->  x >= 0 ? a : b, for any two constants
bool fold_select_of_select(IrInstruction& select);

}  // namespace tessu::compiler
