// The inputs that need address arithmetic or a gather before they can be read: those that an index chooses, and those
// of the vertices of a primitive or a patch.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// The register that receives the value; nothing for any other source.
std::optional<IrOperand> translate_stage_input(Translation& translation, const InputOperand& source);

}  // namespace tessu::compiler
