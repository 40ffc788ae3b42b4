// Rules for branches, on targets whose branches compare two sources. Such hardware tests lane x or w of one value
// against zero, by ==, !=, >= or <, and has the block before the branch compute that value.
// Each answers whether it applied.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// branch(compare(a, b) != 0)  ->  branch(a, b), by the kind of the compare or, for == 0, by its opposite
bool fold_compare_into_branch(IrInstruction& branch);

// branch((x >= 0 ? 1 : 0) > 0.5)  ->  branch(x >= 0), for any three constants
bool fold_branch_compare_of_select(IrInstruction& branch);

// Puts a constant second, and brings a compare with zero into the hardware's form. Answers whether that took a move.
bool canonicalise_branch_compare(IrInstruction& branch);

// branch(a >= b)  ->  branch(a - b >= 0), in the hardware's form
bool move_branch_compare_difference(IrInstruction& branch);

}  // namespace tessu::compiler
