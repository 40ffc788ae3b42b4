// A pixel program in SSA form, built an instruction at a time, for forms that no tokens lead to.
// It is a well-formed unit whenever no region is open.
#pragma once

#include "tests/models/ir/checked_compiler.h"

namespace tessu::test {

class HandBuiltUnit : public CheckedCompiler {
 public:
  HandBuiltUnit() { start_over(); }

  // With an empty unit. Needed after a change to the target's capabilities or traits.
  void start_over();

  // Texture coordinate n.
  compiler::IrInstruction& input(int n);
  compiler::IrInstruction& add(compiler::Opcode opcode, compiler::WriteMask mask, compiler::Sources sources);
  // Exports it as the next colour.
  compiler::IrInstruction& output(const compiler::IrOperand& value);

  // Every if needs its else. Phis are the caller's to put in the footers and loop headers.
  compiler::IfHeaderBlock& begin_if(compiler::CompareKind against_zero, const compiler::IrOperand& condition);
  void begin_else(compiler::IfHeaderBlock& header);
  void end_if(compiler::IfHeaderBlock& header);
  compiler::LoopHeaderBlock& begin_loop(int iterations);
  void end_loop(compiler::LoopHeaderBlock& header);

  compiler::Block& current_block() const { return *unit().exit().prev(); }

 private:
  // Puts the block at the end of the program, with an edge from `from`, and EXIT after it.
  compiler::Block& continue_in(compiler::Block& block, compiler::Block& from);
  compiler::Block& continue_in(compiler::Block& block) { return continue_in(block, current_block()); }

  int level_ = 0;
  int outputs_ = 0;
};

}  // namespace tessu::test
