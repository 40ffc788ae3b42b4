// Looking through copies while renaming. Both need the instruction's sources linked to their producers.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// The move changes nothing, so its readers may as well read its source. A move from a uniform register stays, because
// not every reader can take one.
bool is_foldable_move(const IrInstruction& move);

// Sources that read a copy of a constant or of a stage input read the original instead, where the target allows it:
//   t = -c.yx;  a + t.xx  ->  a + -c.yy
void propagate_copies(IrInstruction& instruction);

}  // namespace tessu::compiler
