// Writes pixel programs:
//
//   colour = diffuse;  for each active stage: colour = combine(texture, factor, diffuse, specular, colour)
//   colour += specular;  colour = fog colour + fog factor (colour - fog colour)
//
// Stage s samples texture s at `varying::coordinates(s)`, and constants lie where `assign_pixel_constants` puts them.
#pragma once

#include "fixedfunction/emit/token_vector.h"
#include "fixedfunction/pixel/key.h"
#include "fixedfunction/support/fft_result.h"

namespace tessu::fft {

FftResult generate_pixel_program(const PixelProgramKey& key, TokenVector& tokens);

// The colour is constant register 0.
FftResult generate_fixed_pixel_program_1(TokenVector& tokens);
// The colour is a sample of texture 0.
FftResult generate_fixed_pixel_program_2(TokenVector& tokens);

}  // namespace tessu::fft
