#include "compiler/frontend/build_ir.h"

#include "compiler/core/flow/register_use.h"
#include "compiler/frontend/completion/implicit_operands.h"
#include "compiler/frontend/completion/outputs.h"
#include "compiler/frontend/translator/translator.h"

namespace tessu::compiler {

void build_ir(ShaderUnit& unit) {
  TargetDescription& target = unit.target();
  if (!unit.resources.empty()) target.prepare_resource_table(unit);
  target.init_preset_registers(unit);

  translate_input_shader(unit);
  target.apply_render_state_patches(unit);
  complete_outputs(unit);
  add_implicit_operands(unit);

  if (unit.is_pixel()) target.after_pixel_build(unit);
  compute_block_register_use(unit);
}

}  // namespace tessu::compiler
