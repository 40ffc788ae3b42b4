// Works out the channels whose sources are all constants.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// Notes every constant channel. Where the program has a literal of them, the instruction, or else one channel that is
// split off it, becomes a move of that literal; answers whether it did.
bool fold_instruction_channels(Subject& s);

// Clears a saturate that the values or their classes show to clamp nothing. Answers whether it did.
bool drop_needless_saturate(Subject& s);

}  // namespace tessu::compiler
