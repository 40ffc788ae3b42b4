// What the scheduler's tests share: targets with other issue models, and questions about a scheduled unit.
#pragma once

#include <gtest/gtest.h>

#include "compiler/backend/schedule/schedule_pass.h"
#include "compiler/backend/velkor/issue/composite_issue_model.h"
#include "compiler/backend/velkor/issue/gpu_group_counter.h"
#include "compiler/core/ir/predicates.h"
#include "tests/models/ir/hand_built_unit.h"

namespace tessu::test {

template <typename Model, typename Counter = compiler::GpuGroupCounter>
class TargetWith : public TestTarget {
 public:
  using TestTarget::TestTarget;

 private:
  IssueModels create_issue_models() override {
    return {&compiler_.unit_arena.make<Model>(compiler_), &compiler_.unit_arena.make<Counter>()};
  }
};

// The place of the instruction's issue group in its block.
inline int group_of(const compiler::IrInstruction& instruction) {
  int group = 0;
  for (const compiler::IrInstruction& earlier : instruction.block()->instructions()) {
    if (&earlier == &instruction) break;
    group += !earlier.has(compiler::InstructionFlag::GROUPED);
  }
  return group;
}

inline std::vector<compiler::IrInstruction*> instructions_of(const compiler::ShaderUnit& unit,
                                                             compiler::Opcode opcode) {
  std::vector<compiler::IrInstruction*> found;
  for_each_instruction(unit, [&](compiler::IrInstruction& instruction) {
    if (instruction.is(opcode)) found.push_back(&instruction);
  });
  return found;
}

class HandScheduled : public testing::Test, public HandBuiltUnit {
 protected:
  template <typename Target>
  void start_over_with() {
    use_target<Target>();
    start_over();
  }

  compiler::ErrorCode schedule() {
    return run([&] { compiler::schedule_pass(unit()); });
  }
  // Also evaluates the unit before and after.
  std::string check_schedule() {
    return check_rewrite([&] { compiler::schedule_pass(unit()); });
  }
};

}  // namespace tessu::test
