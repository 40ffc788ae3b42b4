// Gives a program the outputs that the hardware waits for: a position with all four lanes, or at least one pixel
// export.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void complete_outputs(ShaderUnit& unit);

// For a target whose exports cannot write w together with the other lanes, or can write only one lane at a time.
void complete_output_masks(ShaderUnit& unit);

}  // namespace tessu::compiler
