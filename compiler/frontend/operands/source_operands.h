// Turns a source of the token language into an operand. Its addressing, and those of its modifiers that an operand
// cannot carry, become instructions at the end of the current block.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

IrOperand translate_source_operand(Translation& translation, const InputOperand& source);

}  // namespace tessu::compiler
