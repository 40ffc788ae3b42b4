// Erases every instruction that nothing with an effect needs, by marking from the roots and sweeping: unlike a count of
// users, that also finds values that only feed each other round a loop. Needs SSA form. Leaves the pinned roots first
// in the root list, so that walks from the roots reach what they need before anything else can claim it.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// It stays whether or not anything reads it.
inline bool has_effect(const IrInstruction& instruction) {
  return instruction.is_root() || instruction.has(InstructionFlag::KEPT);
}

void eliminate_dead_code(ShaderUnit& unit);

}  // namespace tessu::compiler
