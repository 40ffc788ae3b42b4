// Which of the registers that have their numbers already, the inputs above all, are still needed when a block ends.
// Nothing counts as overwriting one, so each is live from ENTRY to every read.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

class FixedLiveness {
 public:
  explicit FixedLiveness(ShaderUnit& unit);

  const BitSet& live_out(const Block& block) const { return sets_[block.id()]->out; }

 private:
  struct Sets {
    Sets(Arena& arena, int size) : in(arena, size), out(arena, size) {}

    BitSet in;
    BitSet out;
  };

  void note_reads(const IrInstruction& instruction);
  bool propagate(const Block& block);

  PtrVector<Sets> sets_;
};

}  // namespace tessu::compiler
