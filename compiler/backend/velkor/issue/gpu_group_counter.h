// Velkor's clauses: fetches and arithmetic alternate, and the first instruction after each change waits for the others.
#pragma once

#include "compiler/backend/schedule/model/group_counter.h"

namespace tessu::compiler {

class GpuGroupCounter : public GroupCounter {
 public:
  void reset() override;
  bool can_accept(const IrInstruction& instruction) const override;
  void accept(SchedNode& node) override;
  void close_group(const CycleGroup& group) override;

  bool is_fetch(const IrInstruction& instruction) const override;
  bool is_class_a(const IrInstruction& instruction) const override;
  bool is_class_b(const IrInstruction& instruction) const override;

 private:
  void close_on(SchedNode& node);

  bool in_arithmetic_ = false;
  // Until the end of the cycle after one of these, and while any of them has readers to come, the clause cannot
  // change. They are chained through next_reader.
  SchedNode* pending_ = nullptr;
};

}  // namespace tessu::compiler
