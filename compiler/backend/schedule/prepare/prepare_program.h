// Brings a program into the form that the scheduler works on, one block at a time: ENTRY and EXIT have joined their
// neighbours, every instruction fits a word, the values that leave their blocks are flagged, an indexed register is
// tied to its index in the block that reads it, and results of the local data share come through its queue.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

void prepare_program(ShaderUnit& unit);

}  // namespace tessu::compiler
