// What a target does to turn blocks into machine words. The emission driver calls one operation for each block, in the
// order of the unit's block list, so the operations of a region nest as its blocks do.
#pragma once

#include "compiler/core/ir/block_kinds.h"

namespace tessu::compiler {

class CodeEmitter {
 public:
  virtual void emit_plain_block(Block& block) = 0;
  virtual void emit_exit(Block& exit) = 0;

  virtual void emit_if_header(IfHeaderBlock& header) = 0;
  virtual void begin_else_arm(IfHeaderBlock& header) = 0;
  virtual void emit_if_footer(Block& footer) = 0;
  // All of an if that does nothing but break or continue, from its header to its footer.
  virtual void emit_structured_region(IfHeaderBlock& header, Block& jump) = 0;

  virtual void emit_loop_header(LoopHeaderBlock& header) = 0;
  virtual void emit_jump(Block& jump) = 0;
  virtual void emit_loop_footer(Block& footer) = 0;
  virtual void emit_post_loop_footer(Block& footer) = 0;

  virtual void emit_call(CallBlock& call) = 0;
  virtual void emit_subroutine_entry(Block& entry) = 0;
  virtual void emit_subroutine_exit(Block& exit) = 0;

  // Completes the words and the result's statistics. Ends the compile with PROGRAM_TOO_LONG when they are too many.
  virtual Span<const uint32_t> finish_program() = 0;

 protected:
  ~CodeEmitter() = default;
};

}  // namespace tessu::compiler
