// Programs to which the passes behind translation add control flow, fixed registers or patches, run as microcode.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

class CompletedPrograms : public testing::Test, public ExecutingCompiler {};

TEST_F(CompletedPrograms, IndexedRangesWorkUnrolledOrNot) {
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

TEST_F(CompletedPrograms, JumpsRunAsFlags) {
  enable(Option::LOWER_BREAKS_AND_CONTINUES);
  ProgramKnobs knobs;
  knobs.features = {Feature::IFS, Feature::LOOPS, Feature::JUMPS, Feature::CALLS, Feature::RETURNS};
  EXPECT_EQ(check_random_execution({0, 60}, knobs), "");
}

TEST_F(CompletedPrograms, PatchedProgramsCanBeEncoded) {
  for (StateKey key : {StateKey::PARAM_REGISTER, StateKey::FOG, StateKey::PARAM_KILL, StateKey::PATTERN_KILL,
                       StateKey::ADJUST_WINDOW_POSITION}) {
    render_state().set(key);
  }
  link_info.writes_position_to_memory = 1;
  for (const char* text : {"vs; dcl_vertex(0) v0; mov position, v0",
                           "ps; dcl_pixel window; dcl_pixel face; mul colour, window.xyxy, face.x; mov type39#0, c0",
                           "ps; dcl_pixel type23#0; dcl_pixel type24#0; mul colour, type23#0.xyxy, type24#0.xyxy"}) {
    EXPECT_EQ(compile(assemble(text)), ErrorCode::NONE) << text << "\n" << listing();
  }
}

}  // namespace
}  // namespace tessu::test
