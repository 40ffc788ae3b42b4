// Ends static single assignment form: each edge into a join gets copies into the registers of the join's phis.
//
// The phis stay, each reading its copies, so that allocation can treat a phi and its copies as one register.
// The copies of one edge act as if all at once: they are ordered so that none overwrites what another has yet to read.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void leave_ssa(ShaderUnit& unit);

}  // namespace tessu::compiler
