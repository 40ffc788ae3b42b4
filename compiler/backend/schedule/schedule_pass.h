// List scheduling. Reorders each block into issue groups, the instructions of one cycle, and into clauses of fetches
// and of arithmetic, and gives the values that live inside one block their hardware registers on the way.
//
// It needs SSA form with the exports lowered. Afterwards each member of a group but the last is flagged GROUPED, each
// instruction that must wait for the clause before it CLAUSE_BOUNDARY, and each temporary has either a physical number
// (FIXED_DESTINATION) or a virtual one for the allocator.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void schedule_pass(ShaderUnit& unit);

}  // namespace tessu::compiler
