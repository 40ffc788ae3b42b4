// The heart of the optimiser: the combiner, and between its two walks all that reshapes ifs and loops.
// Needs SSA form with dominators, and leaves both.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void optimise_control_flow(ShaderUnit& unit);

}  // namespace tessu::compiler
