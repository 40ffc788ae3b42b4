// What the threads of a compute program need in order to wait for one another and to append to a shared resource.
// No opcode that the Velkor target translates needs it.
#pragma once

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {

// A temporary, defined in ENTRY: all ones, a zero that depends on the group's number, and the thread's lane.
IrOperand make_thread_mask(ShaderUnit& unit);

// The barrier on such a mask, not yet placed.
IrInstruction& make_lane_index_instruction(ShaderUnit& unit, const IrOperand& thread_mask);

// Works out in ENTRY where the thread keeps its counter for the resource, and records that with the resource.
void init_resource_counter(ShaderUnit& unit, int resource);

}  // namespace tessu::compiler
