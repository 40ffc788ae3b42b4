// Writes vertex programs: the position, fog, colours and texture coordinates of a vertex, and when vertices are being
// processed the stream writes that store them. A position-only key gives the variant that sorts primitives into tiles.
//
// Inputs lie where `assign_vertex_inputs` puts them, and constants where `layout_vertex_constants` does.
#pragma once

#include "fixedfunction/emit/token_vector.h"
#include "fixedfunction/support/fft_result.h"
#include "fixedfunction/vertex/key.h"

namespace tessu::fft {

FftResult generate_vertex_program(const VertexProgramKey& key, TokenVector& tokens);

// Passes a position through.
FftResult generate_fixed_vertex_program_1(TokenVector& tokens);
// Passes a position and one set of coordinates through.
FftResult generate_fixed_vertex_program_2(TokenVector& tokens);

}  // namespace tessu::fft
