// What the emitter tells the host about constants that it cannot give a value: those that are read through an index,
// and the control words of loops whose bounds lie in other constants.
#pragma once

#include "compiler/core/ir/instruction.h"
#include "compiler/include/compile_result.h"

namespace tessu::compiler {

// Marks the base register of source i, when that reads the constant file through an address or a loop counter.
void mark_indexed_constant_used(CompileResult& result, const IrInstruction& instruction, int i);

// For a literal definition with loop parameters. Answers false, and changes nothing, when the integer table is full.
bool result_append_constant_binding(CompileResult& result, const IrInstruction& definition, int component);

}  // namespace tessu::compiler
