// Gives every temporary a physical register by colouring a graph, in the manner of Chaitin and Briggs:
//
//   number the values -> liveness -> interference -> coalesce copies -> simplify -> select
//         ^                               ^------------------'                         |
//         '------------------------------ spill, on a target that can ----------------'
//
// Liveness is by channel, so values that never need the same channel at the same time share a register.
//
// Needs a scheduled unit that has left SSA form. A destination flagged FIXED_DESTINATION keeps its register; all others
// that have the same number are one value. Leaves every temporary fixed, with its register for its number, and every
// register in use reserved. Ends the compile with OUT_OF_REGISTERS when they do not suffice.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void allocate_registers(ShaderUnit& unit);

}  // namespace tessu::compiler
