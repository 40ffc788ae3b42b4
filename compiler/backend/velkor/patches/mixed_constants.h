// One word cannot read both the compiler's literals and the program's constants. Where an instruction does, the kind
// of which it reads fewer goes through temporaries; the program's constants do on a tie.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void separate_mixed_constant_reads(ShaderUnit& unit);

}  // namespace tessu::compiler
