// The values of a vertex program's constants, computed from the state for every draw.
#pragma once

#include "driver/state/pipeline_state.h"
#include "fixedfunction/common/constant_values.h"
#include "fixedfunction/vertex/constant_layout.h"

namespace tessu::fft {

using VertexConstants = ConstantValues<VertexConstantLayout::MAX_REGISTERS>;

// Normals pass unchanged through a world-view transform that has no inverse.
VertexConstants compute_vertex_constants(const VertexConstantLayout& layout, const PipelineState& state);

}  // namespace tessu::fft
