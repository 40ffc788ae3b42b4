// The processor leaves a region only through its footer, so a jump out of one becomes a flag:
//
//   if (a) { x; return; }         flag = 0; if (a) { x; flag = 1; }
//   y;                       ->   if (flag == 0) { y; }
//
// Every stretch of code between the jump and its target is guarded so, level by level, and every loop on the way begins
// its body with a test that breaks when a flag is set. Runs before SSA construction.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// The three passes share each loop's exit test, and each empties its vector.
class JumpLowering {
 public:
  explicit JumpLowering(ShaderUnit& unit) : unit_(unit), exit_tests_(unit.scratch()) {}

  // Ends the compile with UNSUPPORTED for a jump out of ifs that has no chained if to land behind.
  void lower_jump_instructions(PtrVector<IrInstruction>& jumps);
  // These two take only the jumps that lie in an if.
  void lower_break_blocks(PtrVector<JumpBlock>& breaks);
  void lower_continue_blocks(PtrVector<JumpBlock>& continues);

 private:
  struct ExitTest {
    IrInstruction* branch = nullptr;
    Register* sum_of_flags = nullptr;  // once there is more than one
  };

  template <typename Jump>
  void lower_all(PtrVector<Jump>& jumps);
  void lower(IrInstruction& jump);
  void lower(JumpBlock& jump);

  Register& create_constant(float value);
  Register& create_flag_register(Block& block);
  void raise_flag(Register& flag, Block& block);
  void guard_following_code(Block& start, const Block& target, Register& flag);
  void add_loop_exit_test(LoopHeaderBlock& loop, Register& flag);
  void merge_loop_exit_flag(ExitTest& test, Register& flag);

  ShaderUnit& unit_;
  Vector<ExitTest> exit_tests_;  // by the id of the loop header
  Register* zero_ = nullptr;
  Register* one_ = nullptr;
};

}  // namespace tessu::compiler
