// The destinations that are not registers to be written but places to which a value is sent: elements of arrays and of
// memory, outputs that an index chooses, and the outputs of geometry and hull programs.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

bool is_special_output(const ShaderUnit& unit, const InputOperand& destination);

void write_special_output(Translation& translation, const InputOperand& destination, const IrOperand& value,
                          Lanes lanes);

}  // namespace tessu::compiler
