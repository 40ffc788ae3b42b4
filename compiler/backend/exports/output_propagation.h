// Removes the copy that an export is, by following its value back lane by lane through partial writes, moves and phis,
// and letting each producer write its lanes of the output. A producer that cannot is copied from.
//
//   t.x = a * b; t.y = fetch; export t.yx   ->   out.y = a * b; t.y = fetch; out.x = t.y
//
// On every path each lane of the output is written from exactly one place, so the order of the writes does not matter.
#pragma once

#include "compiler/backend/exports/output_register.h"

namespace tessu::compiler {

class OutputPropagation {
 public:
  // The allocation is in its place, at the head of the export region.
  explicit OutputPropagation(IrInstruction& allocation);

  // The export is erased, or stays and waits for the allocation.
  void propagate_copy_into_output(IrInstruction& output);

 private:
  // The blocks in which a write may stand: the export region, or one arm of an if in it.
  struct Scope {
    Block* first;
    Block* last;
  };

  // For each lane of the output: the channel of the value that it takes, a constant, or nothing.
  using LaneMap = Swizzle;

  // Whatever read the value for this purpose no longer does.
  struct Task {
    IrInstruction* value;
    LaneMap map;
    Scope scope;
  };

  bool contains(Scope scope, const Block& block) const;
  Scope arm_of(const IrInstruction& phi, int k) const;

  bool is_awaited(const IrInstruction& value) const;
  bool can_write_output_directly(const Task& task, int known_uses) const;
  bool can_split_phi(const Task& task) const;

  void write_output(Task task);
  void split_phi(const Task& task);
  void retarget(IrInstruction& writer, LaneMap map);
  void copy_into_output(const Task& task);
  void place_copy(IrInstruction& copy, const Task& task);
  void split_off_zeros(IrInstruction& writer);

  ShaderUnit& unit_;
  OutputRegister output_;
  Vector<int> positions_;  // in the block list, by block id
  Vector<Task> tasks_;
};

}  // namespace tessu::compiler
