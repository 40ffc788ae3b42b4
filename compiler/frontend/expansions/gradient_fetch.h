// Turns a fetch with explicit gradients into one with an explicit level:
//
//   level = log2(max(|size * d/dx|^2, |size * d/dy|^2)) / 2
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// Builds the level and the new fetch right behind the old one, over registers and with their merge sources, and answers
// the new fetch. The old one stays where it is, for the caller to erase.
IrInstruction& lower_gradient_fetch(IrInstruction& fetch);

}  // namespace tessu::compiler
