// What the fixed-function translator makes of a state, in the forms that the token interpreter and the compiler take.
#pragma once

#include "driver/state/vertex_inputs.h"
#include "fixedfunction/emit/token_vector.h"
#include "fixedfunction/support/fft_result.h"
#include "tests/models/fixedfunction/state_description.h"
#include "tests/models/tokens/program.h"
#include "tests/models/values/values.h"

namespace tessu::test {

struct GeneratedProgram {
  Tokens tokens;
  std::vector<Vector4> constants;  // From register 0 up to the last that the program counts as its own.
};

struct GeneratedPrograms {
  // Both throw std::runtime_error when a generator fails.
  explicit GeneratedPrograms(const StateDescription& description);
  explicit GeneratedPrograms(const PipelineState& unanalysed);

  Environment vertex_environment(const Vertex& input) const;

  // For a pixel that lies on that vertex. What the vertex program did not write is not a number.
  Environment pixel_environment(const Results& vertex_results) const;

  PipelineState state;  // With its stages analysed.
  VertexInputs inputs;
  GeneratedProgram vertex;
  GeneratedProgram pixel;
  Tokens position_only;  // The variant that runs beside the vertex program, on the same constants.
};

// The tokens of one of the fixed programs.
Tokens tokens_of(fft::FftResult (&generate)(fft::TokenVector&));

}  // namespace tessu::test
