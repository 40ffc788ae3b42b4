// The instructions that make room for a program's outputs, and where they go. An allocation must run exactly once, so
// it stands outside every if and every loop. The blocks from there to EXIT are the export region.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Each becomes the unit's own, and is in no block yet.
IrInstruction& new_position_allocation(ShaderUnit& unit, int count);
IrInstruction& new_export_allocation(ShaderUnit& unit, int count);

bool runs_exactly_once(const Block& block);

// Behind the phis, and in ENTRY behind the declarations.
IrInstruction& place_at_start(Block& block, IrInstruction& instruction);

// Room for outputs is scarce, and a thread should not hold it while it waits for a fetch or may still be killed. Up to
// that point, the earlier the allocation, the more instructions can write outputs themselves.
IrInstruction& place_export_allocation(ShaderUnit& unit, int count);

// The one allocation of a target that makes room for all outputs before the program begins.
IrInstruction& place_entry_export(ShaderUnit& unit);

}  // namespace tessu::compiler
