// Tells the driver which textures can influence the alpha of a colour output, by following that lane back through the
// arithmetic that computes it. The condition of a select does not count. Needs SSA form and changes nothing in it.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void trace_colour_output_dependencies(ShaderUnit& unit);

}  // namespace tessu::compiler
