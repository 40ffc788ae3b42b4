// The input instructions that describe registers, samplers and constants rather than compute, and the two that read a
// vertex from its streams and write one back.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

using Statement = void(Translation&, const InputInstruction&);

Statement declare_input_range, declare_lane_codes, declare_pixel_input, declare_interface_input;
Statement declare_interface_output, declare_sampler, declare_array, define_constant;
Statement declare_vertex_input, fetch_vertex, write_stream;

// Gives the constants that the program names the values that the request knows, unless the program defines them.
void declare_request_constants(ShaderUnit& unit);

}  // namespace tessu::compiler
