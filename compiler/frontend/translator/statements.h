// The input instructions that compute nothing: they describe registers, samplers and constants, or move a vertex from
// and to its streams.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

using Statement = void(Translation&, const InputInstruction&);

// declarations.cpp
Statement declare_input_range, declare_lane_codes, declare_pixel_input, declare_interface_input;
Statement declare_interface_output, declare_sampler, declare_array, keep_opcode_122_control;

// vertex_streams.cpp
Statement declare_vertex_input, fetch_vertex, write_stream;

// constant_definitions.cpp
Statement define_constant;
// Gives the constants that the program names the values that the request knows, unless the program defines them.
void declare_request_constants(ShaderUnit& unit);

}  // namespace tessu::compiler
