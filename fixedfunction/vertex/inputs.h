// Numbers the inputs of a vertex program: the position, those of normal and colours that it needs, then the sets.
// Stages that name the same set share a register.
#pragma once

#include "driver/state/vertex_inputs.h"
#include "fixedfunction/vertex/key.h"

namespace tessu::fft {

VertexInputs assign_vertex_inputs(const VertexProgramKey& key);

}  // namespace tessu::fft
