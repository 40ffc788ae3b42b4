// An add, a multiply or a truncation of literals becomes a move of a new literal, under the same result modifiers.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// Answers false, and changes nothing, for any other opcode or when a lane that it reads is not known.
bool fold_in_place(IrInstruction& instruction);

}  // namespace tessu::compiler
