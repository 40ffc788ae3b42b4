// Removes the phis that merge nothing:  p = phi(x, x, p)  ->  x.  Removing one may expose another.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void remove_redundant_phis(ShaderUnit& unit);

}  // namespace tessu::compiler
