// What emission asks about registers once they are allocated.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// The register classes that files R and RT stand for.
inline constexpr int GENERAL_CLASS = 0;
inline constexpr int THIRD_BANK_CLASS = 1;

// The register that the destination names: allocation leaves it in the destination's number.
// An instruction that writes nothing, and an undefined value, are given register 0.
int allocated_register(const IrInstruction& instruction);

// Leaving the move out changes no channel that has a value.
bool is_redundant_move(const IrInstruction& move);

// Reserves a register that no value of the program uses, and answers its number. An instruction writes it by naming
// that number in its destination. Ends the compile with OUT_OF_REGISTERS when there is none.
int take_class_register(ShaderUnit& unit, int register_class);

// One more than the highest general register that is reserved.
int registers_used(const ShaderUnit& unit);

}  // namespace tessu::compiler
