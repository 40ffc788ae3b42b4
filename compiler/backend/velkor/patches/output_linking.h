// A vertex program that is compiled for one pixel program sends each output to the slot in which that program expects
// it, and drops the outputs that it does not read. On request, inputs that nothing feeds get their default values.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Answers the number of slots that are taken, which is one more than the highest.
int remap_outputs_to_linked_inputs(ShaderUnit& unit, const CompileLinkInfo& link);

}  // namespace tessu::compiler
