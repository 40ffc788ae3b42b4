// Turns an if that only chooses between values into selects:
//
//   if (c) x = a; else x = b;   ->   x = c ? a : b
//
// The emptied region is left for cleanup_cfg. Needs SSA form.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

// Decides which ifs are worth it: those whose condition comes from a texture and an interpolant, and so is likely to
// differ between neighbouring pixels. Any other if is better off as a branch. An if that is not marked may be
// converted.
void mark_if_regions(ShaderUnit& unit);

void convert_ifs(ShaderUnit& unit);

}  // namespace tessu::compiler
