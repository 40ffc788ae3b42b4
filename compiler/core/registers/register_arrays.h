// The indexed temporaries of a program: numbered arrays in file SMB, each with a declaration in ENTRY.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

inline constexpr int MAX_REGISTER_ARRAYS = 0x10000;

// Both put a number in use, with size 0, and answer it: the given one, or the lowest that is free.
// A number out of range ends the compile with MALFORMED_PROGRAM. Erasing an array's declaration frees its number.
int reserve_register_array_id(ShaderUnit& unit, int number);
int alloc_register_array_id(ShaderUnit& unit);

// Of the arrays with lower numbers, which is where this one begins.
int sum_array_sizes(const ShaderUnit& unit, int number);

// At the end of ENTRY.
IrInstruction& create_array_declaration(ShaderUnit& unit, int number, int offset);
// Declares the lowest free number, behind the arrays before it.
IrInstruction& declare_new_array(ShaderUnit& unit);
void set_register_array_size(IrInstruction& declaration, int size);

// The declaration of the array that holds spilled values, made when first asked for.
IrInstruction& get_scratch_array(ShaderUnit& unit);

}  // namespace tessu::compiler
