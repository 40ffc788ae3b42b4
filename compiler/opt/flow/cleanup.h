// Removes the ifs, loops and blocks that other passes have emptied, and the code that only their branches needed, until
// there are no more. An if that has work only in its else arm is turned round.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void cleanup_cfg(ShaderUnit& unit);

}  // namespace tessu::compiler
