// The operands of allocated instructions as the hardware names them. What it cannot name ends the compile with
// UNSUPPORTED.
#pragma once

#include "compiler/backend/velkor/microcode/alu_word.h"

namespace tessu::compiler::velkor {

// The register that holds the value.
AluSource alu_source(const IrInstruction& value);
// Source i, whose base register the result records when it is an indexed constant.
AluSource encode_operand(const IrInstruction& instruction, int i);
AluDestination encode_destination(const IrInstruction& instruction);

// Makes the literal when the unit lacks it.
AluSource literal_source(ShaderUnit& unit, float value);

}  // namespace tessu::compiler::velkor
