// What the target adds to a freshly translated program: the host's render state, and the hardware's own habits.
#include "compiler/backend/velkor/patches/fetch_groups.h"
#include "compiler/backend/velkor/patches/mixed_constants.h"
#include "compiler/backend/velkor/patches/pixel_patches.h"
#include "compiler/backend/velkor/patches/vertex_patches.h"

namespace tessu::compiler {

void GpuTarget::apply_render_state_patches(ShaderUnit& unit) {
  if (unit.is_vertex()) {
    if (unit.option_enabled(Option::GROUP_WINDOWED_READS)) group_windowed_input_reads(unit);
    // The number of the vertex arrives whether or not the program reads it.
    unit.registers.get_register(RegisterFile::SI, il::VERTEX_INDEX_REGISTER);
    patch_vertex_shader(*this, unit);
  }
  if (unit.is_pixel()) patch_pixel_shader(*this, unit);
  separate_mixed_constant_reads(unit);
}

}  // namespace tessu::compiler
