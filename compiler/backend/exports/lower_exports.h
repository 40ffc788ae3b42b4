// Turns the exports that wait in EXIT into writes of output registers.
//
// The hardware must allocate room for outputs before any is written. This pass has the target number the outputs,
// places the allocations, and lets the instructions that compute an output write it themselves where they can. Every
// write of an output gets its allocation as an extra source, so no schedule can put it first. Needs SSA form.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void lower_exports(ShaderUnit& unit);

}  // namespace tessu::compiler
