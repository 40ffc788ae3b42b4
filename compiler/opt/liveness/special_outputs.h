// Pins all that feeds a position, whether it is exported or written to memory, and all that feeds what is pinned
// already. Later passes leave pinned arithmetic as it is written, so two programs that compute a position alike agree
// on it to the last bit, whatever else they compute.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void mark_special_output_feeders(ShaderUnit& unit);

}  // namespace tessu::compiler
