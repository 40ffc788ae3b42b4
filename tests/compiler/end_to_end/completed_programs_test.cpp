// Programs to which the passes behind translation add control flow or fixed registers, run as microcode.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Compiles programs whose loops, cube samples or jumps need rewriting on the way to microcode, and
// runs the result. The fixture is itself the compiler, so options set in a test hold for all its
// later compiles, and gtest builds a new fixture for each test.
class CompletedPrograms : public testing::Test, public ExecutingCompiler {};

TEST_F(CompletedPrograms, IndexedRangesWorkUnrolledOrNot) {
  // The loop constant gives count, start and step: 2, 1, 1 makes v0[loop] read v1 and then v2,
  // while 2, 0, 1 covers elements 0 and 1 of the other ranges.
  const char* const programs[] = {
      "vs; dcl_vertex(0) v0; dcl_vertex(1) v1; dcl_vertex(2) v2; dcl_range v0, v2; def i0, 2, 1, 1, 0; mov r0, v0;"
      "loop; mul r0, r0.yzwx, v0[loop]; endloop; mov position, r0",
      "vs; dcl_vertex(0) v0; dcl_range texcoord0, texcoord1; def i0, 2, 0, 1, 0; mov r0, v0;"
      "loop; mul r0, r0.yzwx, c0; mov texcoord0[loop], r0; endloop; mov position, r0",
      "ps; dcl_pixel t0; dcl_pixel t1; dcl_range t0, t1; def i0, 2, 0, 1, 0; mov r0, c0;"
      "loop; mul r0, r0.yzwx, t0[loop]; endloop; mov colour, r0",
  };
  for (const char* text : programs) EXPECT_EQ(check_execution(text), "");
  disable(Option::EARLY_UNROLLING);
  disable(Option::LATE_UNROLLING);
  for (const char* text : programs) EXPECT_EQ(check_execution(text), "");
}

TEST_F(CompletedPrograms, ADirectionBecomesAPointOnTheFaceOfACube) {
  ASSERT_EQ(compile(assemble("ps; dcl_sampler(=0xc00); sample colour, c0")), ErrorCode::NONE);
  Environment environment;
  // The sampler returns its own coordinates as the colour, which makes the computed point visible
  // in the output.
  environment.sample = [](int, float s, float t) { return Vector4{s, t}; };
  // Each direction has another longest axis but the same place on its face. For (0.5, 0.25, 1)
  // that is 0.5 / 2 + 1.5 = 1.75 and -0.25 / 2 + 1.5 = 1.375, the divisor being twice the longest
  // component.
  const std::pair<Vector4, Vector4> cases[] = {
      {{0.5f, 0.25f, 1}, {1.75f, 1.375f}}, {{-4, 1, 2}, {1.75f, 1.375f}}, {{1, -2, 0.5f}, {1.75f, 1.375f}}};
  for (const auto& [direction, point] : cases) {
    environment.constants[0] = direction;
    EXPECT_EQ(execute(result, environment).results.outputs[{Slot::Usage::PIXEL_COLOUR}], lanes_of(point));
  }
}

TEST_F(CompletedPrograms, JumpsRunAsFlags) {
  enable(Option::LOWER_BREAKS_AND_CONTINUES);
  ProgramKnobs knobs;
  knobs.features = {Feature::IFS, Feature::LOOPS, Feature::JUMPS, Feature::CALLS, Feature::RETURNS};
  EXPECT_EQ(check_random_execution({0, 60}, knobs), "");
}

}  // namespace
}  // namespace tessu::test
