// Makes one instruction of all the adds, or all the multiplies, that compute the same, wherever they are.
// The survivor moves up to its operands, from where it serves every reader. Among the readers of values that many read,
// the duplicates are found through the unit's index of the pairs that readers read.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// An add or a multiply that is a value and no more, so that it may be moved, shared or regrouped.
bool is_movable_pair(const IrInstruction& instruction);

void share_add_mul_pairs(IrInstruction& pair);

}  // namespace tessu::compiler
