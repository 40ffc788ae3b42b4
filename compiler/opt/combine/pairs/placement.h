// Where a computation must stand so that instructions in several places can share it.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// `a` has run, on every path, when `b` begins.
bool available_at(const IrInstruction& a, const IrInstruction& b);

// The instruction behind which something that reads these operands can stand at the earliest, when it now stands just
// ahead of `present`: the last of its producers, or the beginning of the block that follows a loop header.
IrInstruction& earliest_place(IrInstruction& present, Span<const IrOperand> operands);
// The same for an instruction as it is. One that is kept stays where it is.
IrInstruction& earliest_place(IrInstruction& instruction);

}  // namespace tessu::compiler
