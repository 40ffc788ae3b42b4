// New loops, each a header with its control instruction and its two footers, none of them in the block list yet.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Runs as the program's integer constant of that number says.
LoopHeaderBlock& new_counted_loop(ShaderUnit& unit, int constant_number, LoopHeaderBlock* enclosing_loop);

// Runs so many times, without an index.
LoopHeaderBlock& new_rep_loop(ShaderUnit& unit, int iterations);

// Runs until it breaks.
LoopHeaderBlock& new_open_loop(ShaderUnit& unit, LoopHeaderBlock* enclosing_loop);

// The one integer literal register of the unit whose x is -1, the count that never runs out.
Register& endless_loop_constant(ShaderUnit& unit);

}  // namespace tessu::compiler
