// The definition of each register that reaches the point that renaming has come to.
//
// The stacks of all registers share one log: a definition records the one that it hides, and leaving a block replays
// the log backwards. What a register holds before any write lies beneath the log, and is made when it is first read.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

class Definitions {
 public:
  explicit Definitions(ShaderUnit& unit);

  void push_definition(const Register& reg, IrInstruction& definition);
  int depth() const { return hidden_.size(); }
  void pop_to(int depth);

  // Null when the register has not been written on the way here.
  IrInstruction* latest_write(const Register& reg) const { return current_.get(reg.serial); }
  IrInstruction& reaching_definition(Register& reg);
  // The one move that stands for every temporary that is read before it is written.
  IrInstruction& get_default_definition();

  // Gives a producer to each source that names only a register.
  void collect_operand_defs(IrInstruction& instruction);

 private:
  struct Hidden {
    int serial;
    IrInstruction* definition;
  };

  IrInstruction& add_to_entry(IrInstruction& instruction);

  ShaderUnit& unit_;
  PtrVector<IrInstruction> current_;  // these two by the register's serial
  PtrVector<IrInstruction> at_entry_;
  Vector<Hidden> hidden_;
  IrInstruction* default_move_ = nullptr;
};

}  // namespace tessu::compiler
