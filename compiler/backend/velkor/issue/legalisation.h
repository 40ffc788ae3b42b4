// Rewrites what no Velkor word can hold into what two can: the absolute value of a constant, constants that one word
// cannot read together, a fetch from anything but a plain temporary, an output scale.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Remembers the copies made in one block, so that the next reader of a constant finds its copy there.
class CopyCache {
 public:
  static constexpr int CAPACITY = 32;

  // An equal instruction that was shown before; else this one, which is remembered if there is room.
  IrInstruction& find_equal_instruction(IrInstruction& instruction);

 private:
  IrInstruction* entries_[CAPACITY] = {};
  int count_ = 0;
};

// Source i reads a temporary instead, which a move fills under the source's modifiers. Answers the move.
IrInstruction& insert_source_copy(IrInstruction& instruction, int i, CopyCache& cache);

// Answers whether any source now reads a copy.
bool legalise_sources(IrInstruction& instruction, CopyCache& cache);

void legalise_program(ShaderUnit& unit);

}  // namespace tessu::compiler
