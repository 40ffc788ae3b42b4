// Spells out the constants that enter a loop. The passes that count a loop's turns have no value numbers, and know the
// start of a variable only when they see it moved from a literal.
#pragma once

#include "compiler/ssa/values/value_numbering.h"

namespace tessu::compiler {

// The value, as it leaves `from` for a loop header, with a move from a literal over each channel that is constant by
// arithmetic. No literal is made for the purpose.
IrInstruction& with_constants_spelt_out(ValueNumbering& numbering, IrInstruction& value, Block& from);

}  // namespace tessu::compiler
