// Encodes the instructions of blocks, an issue group at a time. A block's branch is left to the caller.
#pragma once

#include "compiler/backend/emit/partial_writes.h"
#include "compiler/backend/velkor/microcode/microcode_buffer.h"

namespace tessu::compiler {
class GpuTarget;
}

namespace tessu::compiler::velkor {

class BlockEncoder {
 public:
  BlockEncoder(ShaderUnit& unit, GpuTarget& target, MicrocodeBuffer& code)
      : unit_(unit), target_(target), code_(code) {}

  void emit_block_instructions(const Block& block, PredicateMode predicate);

 private:
  void note_pseudo_instruction(const IrInstruction& instruction);
  void emit_group(const GroupMembers& members, PredicateMode predicate);
  void emit_copy(const MergeCopy& copy, PredicateMode predicate);

  ShaderUnit& unit_;
  GpuTarget& target_;
  MicrocodeBuffer& code_;
  PartialWriteResolver partial_writes_;
};

}  // namespace tessu::compiler::velkor
