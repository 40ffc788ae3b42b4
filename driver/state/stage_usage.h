// Works out, before each draw, which texture stages take part in it, what they compute and what they read.
// The stages form a cascade that ends at the first stage whose colour is disabled, in a draw as in processing.
//
// The flags are read off the very formulas that the pixel program is generated from, so the program cannot read a value
// that nothing produced. Only one thing outlives a draw: a stage given an operation that the driver does not offer goes
// on with the arithmetic that it had.
#pragma once

#include "driver/state/pipeline_state.h"

namespace tessu {

// Fills in the `usage` of every stage.
void analyse_stages(PipelineState& state);

}  // namespace tessu
