// Where a register still holds a value that matters. A value is needed where something with an effect may go on to
// read it, directly or through other values; one that only feeds itself round a loop, or feeds only values that
// nothing needs, is not, and a phi for it would be dead code that every pass up to dead-code elimination pays for.
//
// Only the temporaries are followed, channel by channel. A register of a file that stands for storage is taken to be
// needed everywhere, and so is all that a write to it reads.
#pragma once

#include <cassert>

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/support/nibble_table.h"

namespace tessu::compiler {

// Whether the register's need is followed: a temporary of a file that holds values.
inline bool follows_need(const Register& reg) {
  using File = RegisterFile;
  return reg.temporary_number >= 0 &&
         !is_one_of(reg.file, File::MEM, File::SMB, File::G, File::SR, File::LDS, File::GDS, File::UAV);
}

class NeededRegisters {
 public:
  // Before renaming, with the values across calls defined and the dominance frontiers found.
  explicit NeededRegisters(ShaderUnit& unit);

  // Whether some channel of the register is needed where the block starts, for a join of some dominance frontier.
  bool at_start(const Block& block, const Register& reg) const {
    assert(keeps_.test(block.id()));
    return !follows_need(reg) || needed_at_start_.get(block.id(), reg.temporary_number) != 0;
  }

 private:
  class Solver;

  // By block id and temporary number: the channels needed, for the pairs where some are.
  NibbleTable needed_at_start_;
  BitSet keeps_;  // by block id: where needed_at_start_ is kept
};

}  // namespace tessu::compiler
