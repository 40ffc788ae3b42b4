// Splits each phi of a temporary into one phi for each channel, so that channels which are never read together need
// not share a register across the join. The four are partial writes of one another, w over z over y over x, and the
// readers still name the one for w. Only narrow_channels understands such a chain, and must follow.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void scalarise(ShaderUnit& unit);

}  // namespace tessu::compiler
