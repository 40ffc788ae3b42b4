// Random programs from tokens to values, under the default options and under each host flag that reaches this target.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"

namespace tessu::test {
namespace {

constexpr Features BRANCHES = STRAIGHT_LINE | Feature::IFS;

struct Soak {
  const char* name;
  ProgramKnobs knobs;
  std::vector<HostFlag> flags = {};
  int count = 16;
};

ProgramKnobs with(Features features, int statements = 12, int temporaries = 6) {
  return {il::ShaderType::VERTEX, features, statements, temporaries};
}

const Soak SOAKS[] = {
    {"Arithmetic", with(Feature::MODIFIERS, 20)},
    {"StraightLine", with(STRAIGHT_LINE)},
    {"Ifs", with(BRANCHES)},
    {"Loops", with({Feature::IFS, Feature::LOOPS, Feature::JUMPS, Feature::RUN_TIME_FLOW})},
    {"OpenLoops",
     with(BRANCHES | Features{Feature::LOOPS, Feature::CALLS, Feature::RELATIVE_ADDRESSES, Feature::OPEN_LOOPS})},
    {"Usual", with(USUAL_FEATURES)},
    {"AllFeatures", with(ALL_FEATURES)},
    {"Long", with(ALL_FEATURES, 36, 14), {}, 6},
    {"NoCallInlining", with(ALL_FEATURES), {HostFlag::NO_CALL_INLINING}},
    {"NoIfConversion", with(ALL_FEATURES), {HostFlag::NO_IF_CONVERSION}},
    {"IfConversionMode0", with(BRANCHES), {HostFlag::IF_CONVERSION_MODE_0}},
    {"IfConversionMode2", with(BRANCHES), {HostFlag::IF_CONVERSION_MODE_2}},
    {"IfConversionMode3", with(BRANCHES), {HostFlag::IF_CONVERSION_MODE_3}},
    {"NoOffsetMultiplyExpansion", with(STRAIGHT_LINE), {HostFlag::NO_OFFSET_MULTIPLY_EXPANSION}},
    {"NoReassociation", with(STRAIGHT_LINE), {HostFlag::NO_REASSOCIATION}},
    {"ExactArithmetic", with(USUAL_FEATURES), {HostFlag::EXACT_ARITHMETIC}},
    {"ForcePressureMode", with(ALL_FEATURES), {HostFlag::FORCE_PRESSURE_MODE}},
    {"ForbidPressureMode", with(ALL_FEATURES), {HostFlag::FORBID_PRESSURE_MODE}},
    {"KeepInstructionOrder", with(ALL_FEATURES), {HostFlag::KEEP_INSTRUCTION_ORDER}},
    {"NoSchedulerRegisters", with(ALL_FEATURES), {HostFlag::NO_SCHEDULER_REGISTERS}},
    {"ExpandDotProducts", with(STRAIGHT_LINE), {HostFlag::EXPAND_DOT_PRODUCTS}},
    {"NoFirstBlockHoisting", with(USUAL_FEATURES), {HostFlag::NO_FIRST_BLOCK_HOISTING}},
    {"ScalarChannels", with(ALL_FEATURES), {HostFlag::SCALAR_CHANNELS}},
    {"OrderExports", with(ALL_FEATURES), {HostFlag::ORDER_EXPORTS}},
    {"NoInterfacePacking", with(USUAL_FEATURES), {HostFlag::NO_INTERFACE_PACKING}},
    {"KeepInputDeclarations", with(USUAL_FEATURES), {HostFlag::KEEP_INPUT_DECLARATIONS}},
    {"LowConstantWindow", with(ALL_FEATURES), {HostFlag::LOW_CONSTANT_WINDOW}},
    // The caller has no way to load an integer constant whose register the target chose.
    {"AllocateIntegerConstants", with(USUAL_FEATURES), {HostFlag::ALLOCATE_INTEGER_CONSTANTS}},
    {"ZeroFetchOffset", with(STRAIGHT_LINE), {HostFlag::ZERO_FETCH_OFFSET}},
};

// Programs that the soaks found and shrank.
TEST(ShrunkPrograms, RunAsInterpreted) {
  const char* const PROGRAMS[] = {
      // A link of the output's chain is also what a later link moves.
      "vs; mov r0, v3; mov r2, v3.xzxz; transpose r0.xz, r0; mov position, v0; mov t0, r2",
      // Once the loop is gone, a copy of constants takes over a lane that is no constant.
      "vs; def i0, 255, 2, 2, 0; def c32, 0, 1, 2, 0.5; def c33, -1, 4, 0.25, 3; mov r2, v3.yxxw; mov r2._0z1, c33;"
      "mov r7, c32; loop; breakif_ge r7, c33; add r7, r7, c32; endloop; mov position, v0; mul t0, r2.wzzx, r2",
      // A pass of the loop may begin with a fetch of what the pass before it fetched.
      "ps; dcl_pixel diffuse; dcl_pixel t0; mov r0, t0; loop; if_bool b3; continueif_ne diffuse, c11; endif;"
      "sample r0, r0; endloop; mov colour, r0",
      // A fetch is needed only when a loop runs out.
      "ps; dcl_pixel diffuse; dcl_pixel t0; if_le t0, diffuse; sample(2) r4, t0; loop(1); if_lt c33, t0; mov r4, t0;"
      "break; endif; endloop; endif; mov colour, r4",
      // Two operands share some writes, and need different values in x and in y.
      "ps; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r2, t2; add r2.yw, t1, t0; mov r1, r2; mov r2.x, t1;"
      "mul r4, t2, r1; mov r2.y, t0; add colour, r2, r4",
  };
  for (const char* text : PROGRAMS) {
    const std::string complaint = ExecutingCompiler().check_execution(text);
    EXPECT_TRUE(complaint.empty()) << complaint;
  }
}

TEST(ShrunkPrograms, TheHalvesOfAWordShareNoDeadLane) {
  ExecutingCompiler test;
  test.request.host_flags.set(HostFlag::FORCE_PRESSURE_MODE);
  const std::string complaint = test.check_execution(
      "vs; add r1, v1.w, c3.z; mov r3, c8; if_ge c9, c10; mov r1, r3; else; dot3 r3, v0, r1; endif; mov r5, r1;"
      "if_ge c6, r5.y; endif; mov r0, r3; mov r6, r0.z; mov position, r6");
  EXPECT_TRUE(complaint.empty()) << complaint;
}

// By index, so that each has seeds of its own.
class RandomPrograms : public testing::TestWithParam<size_t> {};

TEST_P(RandomPrograms, RunAsInterpreted) {
  constexpr uint64_t SPACING = 100;
  const Soak& soak = SOAKS[GetParam()];
  ExecutingCompiler test;
  for (HostFlag flag : soak.flags) test.request.host_flags.set(flag);
  const std::string complaint = test.check_random_execution({GetParam() * SPACING, soak.count}, soak.knobs);
  EXPECT_TRUE(complaint.empty()) << complaint;
}

INSTANTIATE_TEST_SUITE_P(, RandomPrograms, testing::Range<size_t>(0, std::size(SOAKS)),
                         [](const auto& soak) { return SOAKS[soak.param].name; });

}  // namespace
}  // namespace tessu::test
