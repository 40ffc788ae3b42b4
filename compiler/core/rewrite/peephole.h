// The service through which the combiner reaches the peephole rules of the opcodes, which stand above it.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

enum class SimplifyFlag : uint8_t {
  AGAIN = 0x1,        // the instruction, which may have another opcode now, wants another turn at once
  CHANGED = 0x2,      // it is worth visiting again when the walk next meets it
  NOT_HANDLED = 0x4,  // the opcode has no rules of its own, so the combiner may fold and propagate copies
};

using SimplifyResult = Flags<SimplifyFlag>;

// Applies the rules of the instruction's opcode. The user reads the instruction as that source; a root has no user,
// and its source is 0.
SimplifyResult simplify(IrInstruction* user, int source, IrInstruction& instruction);

// Brings the operands of an indexed read or write into the lanes where the hardware wants them.
void rewrite_operands(IrInstruction& instruction);

}  // namespace tessu::compiler
