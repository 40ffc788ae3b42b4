#include <gtest/gtest.h>

#include <optional>

#include "compiler/core/registers/allocated_registers.h"
#include "tests/compiler/regalloc/register_flow.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"
#include "tests/models/tokens/printer.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct Setting {
  const char* name;
  std::vector<Option> disabled;
};

class AllocatedPrograms : public ::testing::TestWithParam<Setting>, public CheckedCompiler {};

TEST_P(AllocatedPrograms, ReadWhatTheyReadBefore) {
  for (Option option : GetParam().disabled) disable(option);

  std::optional<RegisterFlow> before;
  std::string verdict;
  int removed_copies = 0;
  after_pass = [&](Pass pass, ShaderUnit& unit) {
    if (pass == Pass::LEAVE_SSA) before.emplace(unit);
    if (pass != Pass::ALLOCATE_REGISTERS) return;
    verdict = before->compare_with(unit);
    removed_copies += unit.counters.removed_copies;
  };

  const Seeds seeds(0, 16);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    const Tokens tokens =
        random_program(seed, {seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL, ALL_FEATURES});
    EXPECT_EQ(compile_until(Pass::ALLOCATE_REGISTERS, tokens), ErrorCode::NONE) << command_to_repeat(seed);
    ASSERT_EQ(verdict, "") << command_to_repeat(seed) << print_tokens(tokens);
  }
  EXPECT_GT(removed_copies, 0);
}

INSTANTIATE_TEST_SUITE_P(, AllocatedPrograms,
                         testing::Values(Setting{"Defaults", {}}, Setting{"RealCalls", {Option::CALL_INLINING}},
                                         Setting{"AllValuesVirtual", {Option::SCHEDULER_REGISTERS}}),
                         [](const auto& info) { return info.param.name; });

class RegisterPressure : public ::testing::Test, public ExecutingCompiler {};

// The scheduler runs out of registers, and the allocator packs what is left into the channels that remain.
TEST_F(RegisterPressure, ProgramsThatJustFitComputeTheSame) {
  target().registers.general_register_count = 12;

  int fitted = 0;
  const Seeds seeds(0, 12);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    const Tokens tokens = random_program(seed, {il::ShaderType::PIXEL});
    if (draw_trials(tokens).empty() || compile(tokens) == ErrorCode::OUT_OF_REGISTERS) continue;
    ++fitted;
    EXPECT_EQ(check_execution(tokens), "") << command_to_repeat(seed);
  }
  EXPECT_GE(fitted, seeds.count / 4);
}

// Each value is needed both to make the next and, much later, to unmake the last.
std::string crowded_program(int values) {
  std::string text = "ps; dcl_pixel t0; mov r0, t0\n";
  for (int i = 1; i < values; ++i) text += "fract r" + std::to_string(i) + ", -r" + std::to_string(i - 1) + ".yzwx\n";
  const std::string last = "r" + std::to_string(values - 1);
  for (int i = values - 2; i >= 0; --i) text += "mad " + last + ", " + last + ", c0, r" + std::to_string(i) + "\n";
  return text + "mov colour, " + last;
}

// The same values, each made in a loop of its own, so that no block holds two instructions that could go in either
// order.
std::string crowded_loops(int values) {
  std::string text = "ps; dcl_pixel t0; mov r0, t0\n";
  for (int i = 1; i < values; ++i) {
    const std::string value = "r" + std::to_string(i);
    text += "loop; breakif_gt " + value + ".x, c0.x; add " + value + ", " + value + ", -r" + std::to_string(i - 1) +
            ".yzwx; endloop\n";
  }
  const std::string last = "r" + std::to_string(values - 1);
  for (int i = values - 2; i >= 0; --i) text += "mad " + last + ", " + last + ", c0, r" + std::to_string(i) + "\n";
  return text + "mov colour, " + last;
}

TEST_F(RegisterPressure, ClimbsTheRetryLadderAndEndsWithItsCode) {
  std::vector<std::pair<bool, bool>> attempts;
  after_pass = [&](Pass pass, ShaderUnit& unit) {
    const RetryStrategy& retry = unit.compiler().retry;
    if (pass == Pass::LEAVE_SSA) attempts.emplace_back(retry.hoisting, retry.force_pressure_mode);
  };

  EXPECT_EQ(compile_until(Pass::ALLOCATE_REGISTERS, assemble(crowded_program(60))), ErrorCode::NONE);
  EXPECT_GE(registers_used(unit()), 60);
  EXPECT_EQ(attempts.size(), 1u);

  // In one block nothing can be hoisted, so the attempt without hoisting is known without being run.
  attempts.clear();
  EXPECT_EQ(compile_until(Pass::ALLOCATE_REGISTERS, assemble(crowded_program(70))), ErrorCode::OUT_OF_REGISTERS);
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0], std::pair(true, false));
  EXPECT_EQ(attempts[1], std::pair(false, true));
  EXPECT_GE(shader_compiler().retry.attempt, 3);

  // Nor would any block schedule otherwise in pressure mode, so that attempt is known too.
  attempts.clear();
  EXPECT_EQ(compile_until(Pass::ALLOCATE_REGISTERS, assemble(crowded_loops(70))), ErrorCode::OUT_OF_REGISTERS);
  EXPECT_EQ(attempts, (std::vector<std::pair<bool, bool>>{{true, false}}));
  EXPECT_GE(shader_compiler().retry.attempt, 3);
}

}  // namespace
}  // namespace tessu::test
