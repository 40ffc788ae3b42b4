// What a loop's index addresses, and how it is addressed directly once the index is known.
// A loop without an index of its own lets that of the loop around it through.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

class LoopIndexUses {
 public:
  // Of the loop's body as it stands, or of one copy of it.
  LoopIndexUses(LoopHeaderBlock& loop, const PtrVector<Block>& body);

  bool empty() const { return users_.empty(); }
  bool can_be_substituted() const;

  // Where constants live in a buffer, each one that the index addresses is loaded by an instruction of its own.
  void materialise_constant_buffer_reads();
  void substitute_loop_index(int index);

 private:
  bool is_indexed(const IrInstruction& reader, int k) const;
  bool writes_indexed_output(const IrInstruction& instruction) const;
  void substitute_source(IrInstruction& reader, int k, int number);
  void substitute_output(IrInstruction& writer, int number);

  ShaderUnit& unit_;
  int in_reach_;  // the mark of the blocks in which no inner loop hides the index
  PtrVector<IrInstruction> users_;
};

// Where calls stay calls, a subroutine that reads the index of no loop of its own reads that of the loop that it is
// called from, which must then stay.
bool subroutines_may_read_loop_index(const ShaderUnit& unit);

// Before a loop without an index goes: what its header ties to the index moves to the header of the loop around it.
void hand_index_to_enclosing_loop(LoopHeaderBlock& loop);

}  // namespace tessu::compiler
