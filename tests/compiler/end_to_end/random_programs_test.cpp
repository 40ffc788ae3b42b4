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

struct Shrunk {
  const char* text;
  HostFlags flags = {};
};

// Programs that the soaks found and shrank, under the host flags of the soak that found them.
TEST(ShrunkPrograms, RunAsInterpreted) {
  const Shrunk PROGRAMS[] = {
      // A link of the output's chain is also what a later link moves.
      {"vs; mov r0, v3; mov r2, v3.xzxz; transpose r0.xz, r0; mov position, v0; mov t0, r2"},
      // Once the loop is gone, a copy of constants takes over a lane that is no constant.
      {"vs; def i0, 255, 2, 2, 0; def c32, 0, 1, 2, 0.5; def c33, -1, 4, 0.25, 3; mov r2, v3.yxxw; mov r2._0z1, c33;"
       "mov r7, c32; loop; breakif_ge r7, c33; add r7, r7, c32; endloop; mov position, v0; mul t0, r2.wzzx, r2"},
      // A pass of the loop may begin with a fetch of what the pass before it fetched.
      {"ps; dcl_pixel diffuse; dcl_pixel t0; mov r0, t0; loop; if_bool b3; continueif_ne diffuse, c11; endif;"
       "sample r0, r0; endloop; mov colour, r0"},
      // A fetch is needed only when a loop runs out.
      {"ps; dcl_pixel diffuse; dcl_pixel t0; if_le t0, diffuse; sample(2) r4, t0; loop(1); if_lt c33, t0; mov r4, t0;"
       "break; endif; endloop; endif; mov colour, r4"},
      // Two operands share some writes, and need different values in x and in y.
      {"ps; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r2, t2; add r2.yw, t1, t0; mov r1, r2; mov r2.x, t1;"
       "mul r4, t2, r1; mov r2.y, t0; add colour, r2, r4"},

      // A partial write whose kept lanes lie in another register copies them. Where it shared a word with a later
      // write that merges into it, the copy overwrote lanes that the later write had already placed in the register.
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; mov r2, t0.w; if_lt c10, t0; mov r2.y, diffuse0; sample r2.zw, t0;"
       "endif; mov colour0, r2"},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r1, t0.x; sample r5, t0.xzww_x2_sign;"
       "mov r4, r5.xzyz; if_ge t2, c32; mov r1.xz, r4; mov r1.yz, t1; endif; call 2; mov r6, r0; mov colour0, r6;"
       "endmain; func 2; mov r0, r1; endfunc"},
      {"vs; def i0, 255, 3, 2, 0; def c32, 0, 1, 2, 0.5; transpose r0, c5; dot3 r3.xy, v3, v3; mov r3.z, v3;"
       "mov r7, c32; loop(1); breakif_ge r7, c32.y; mov r4, r3; dot4 r3.y, v0, r2.ywxy; add r7, r7, c32.y; endloop;"
       "if_eq v0, v3; else; mov r6, r4; mov position0, r6; endif; add t1, r3.zxxw, c32"},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r2, t1.zzxx; if_bool b3; else;"
       "mov r2.yz, t0; sample r2.xz, t0; endif; mov colour0, r2",
       {HostFlag::NO_SCHEDULER_REGISTERS}},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r1, t2; mul r3, t0, c5; mov r4, r3;"
       "if_eq t1, t0; mov r1, t0; endif; tan r3.x, t0; add r6, t0, t1; sample(1) r3.yw, r6.y_dz; add r6, t0, r1;"
       "add r6, r6, t0; add r6, r6, r3; add r6, r6, r4; mov colour0, r6",
       {HostFlag::NO_SCHEDULER_REGISTERS}},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mul r1, diffuse0, diffuse0;"
       "mov r3, diffuse0.y; sample_x4(2) r5.y, r1; mov r3.1yz_, t0; transpose r0._y0_, c9; mov r0, |c2.wyzw_sign|;"
       "add r6, |r5.y|, |c8.xyzw|; rcp r1._y0w, r6; sample(1) r1.yz, r0.x; if_le c32, t0; mov r2, c32; endif;"
       "mov r0, r3; add r6, r0, r1; add r6, r6, r2; mov colour0, r6",
       {HostFlag::IF_CONVERSION_MODE_3}},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r0, t0.yywz; if_lt c2, c11;"
       "mov r0.xyw, c9; mov r0.xw, t0; endif; mov r4, r0; mov r6, r4; mov colour0, r6",
       {HostFlag::IF_CONVERSION_MODE_0}},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; sample r4, t0; dot3 r3, t0, c10;"
       "if_gt t2, t0; mov_x4_sat r4.z, r3.ywww_sign_sat; mov r4.xw, r3.ywww_sign_sat; endif; mov r6, r4;"
       "mov colour0, r6",
       {HostFlag::NO_INTERFACE_PACKING}},
      {"ps; dcl_pixel diffuse0; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; mov r0, t1.w; mov r1, diffuse0; mov r2, t2;"
       "add r3, t0, t0; if_ge t0, c10; determinant r3.yz, r0; sample r3.xy, c32; mov r0, r3; endif; mov r6, r0;"
       "mov colour0, r6",
       {HostFlag::NO_CALL_INLINING}},
  };
  for (const auto& [text, flags] : PROGRAMS) {
    ExecutingCompiler test;
    test.request.host_flags = flags;
    const std::string complaint = test.check_execution(text);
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

// Subroutines that call themselves and each other, in ifs, elses and loops, with returns in ifs, from the main program
// at depths 0 to 3, with bodies of up to about sixty instructions. Inlined 32 deep, many are more than the target
// holds, and are refused; but only once every call was inlined, for with inlining off no subroutine may call itself.
TEST(SeededSelfCalls, RunAsInterpretedOrAreRefusedOnceInlined) {
  constexpr int LONGEST_BODY = 30;  // In statements, each about two instructions.
  const Seeds seeds(0, 24);
  ExecutingCompiler test;
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    ProgramKnobs knobs = with(USUAL_FEATURES | Features{Feature::RETURNS, Feature::SELF_CALLS}, 4 + seed % 8);
    knobs.type = seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL;
    knobs.subroutine_statements = 2 + seed % LONGEST_BODY;
    const Tokens tokens = random_program(seed, knobs);

    bool inlined = false;
    test.after_pass = [&](compiler::Pass pass, compiler::ShaderUnit&) {
      inlined |= pass == compiler::Pass::BUILD_IR && test.shader_compiler().retry.call_inlining;
    };
    const std::string complaint = test.check_execution(tokens);
    if (complaint.rfind("no reliable run", 0) == 0) continue;
    const bool refused = complaint.rfind("the compile ends with error", 0) == 0;
    EXPECT_TRUE(refused ? inlined : complaint.empty())
        << "seed " << seed << ": " << complaint << command_to_repeat(seed);
  }
}

}  // namespace
}  // namespace tessu::test
