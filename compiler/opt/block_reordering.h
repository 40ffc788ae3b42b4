// Orders each block's instructions so that few values are alive at a time, as a start for the scheduler. As with the
// Sethi-Ullman numbers of a tree, the operand that needs more registers is computed first; a value that u instructions
// share counts as 1/u of a register for each of them. A block that writes memory or allocates output space keeps its
// order, which says more there than the operands do.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void reorder_blocks(ShaderUnit& unit);

}  // namespace tessu::compiler
