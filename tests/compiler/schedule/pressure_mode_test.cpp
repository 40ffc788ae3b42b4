// The scheduler notes where a block that saves cycles decides otherwise than pressure mode would. Where no block does,
// the retry that forces pressure mode would repeat the attempt, and is not run.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Compiles the same tokens as the scheduler chooses and again with Option::FORCE_PRESSURE_MODE,
// and requires equal error codes and microcode wherever the first attempt reports that it did not
// go by pressure mode. Each compilation has a compiler of its own and hands back an Outcome, so
// two runs can be compared after both compilers are gone. One test fixes the reported flag for
// programs written by hand; the other draws random programs and passes over those whose flag is
// true.
struct Outcome {
  ErrorCode error = ErrorCode::NONE;
  std::string microcode;
  bool went_by_pressure_mode = true;  // in the first attempt
};

Outcome compile_with(const Tokens& tokens, bool fetch_levels_spare, bool forced) {
  ExecutingCompiler test;
  if (fetch_levels_spare) test.target().limits.scheduler_time_limit = 4;
  if (forced) test.enable(Option::FORCE_PRESSURE_MODE);
  Outcome outcome;
  test.after_pass = [&](Pass pass, ShaderUnit& unit) {
    const RetryStrategy& retry = unit.compiler().retry;
    // A later attempt would overwrite what the first one reported. If attempt 0 never reaches the
    // schedule pass, the flag keeps its initial true and no comparison follows from it.
    if (pass == Pass::SCHEDULE && retry.attempt == 0) outcome.went_by_pressure_mode = retry.went_by_pressure_mode;
  };
  outcome.error = test.compile(tokens);
  outcome.microcode = test.microcode();
  return outcome;
}

void expect_alike_when_forced(const Tokens& tokens, const Outcome& chosen, bool fetch_levels_spare) {
  const Outcome forced = compile_with(tokens, fetch_levels_spare, true);
  EXPECT_EQ(forced.error, chosen.error);
  EXPECT_EQ(forced.microcode, chosen.microcode);
}

struct ModeCase {
  const char* program;
  bool went_by_pressure_mode;
};

TEST(PressureMode, ABlockGoesByItOnlyWhereItWouldDecideOtherwise) {
  const ModeCase cases[] = {
      {"ps; dcl_pixel t0; mov colour, t0", false},
      {"ps; dcl_pixel t0; mov r0, t0; loop; breakif_gt r0.x, c0.x; mad r0, r0.yzwx, t0, c1; endloop; mov colour, r0",
       false},
      {"ps; dcl_pixel t0; dcl_sampler(0); sample(0) r0, t0; mul colour, r0, t0", false},
      {"ps; dcl_pixel t0; dcl_pixel t1; dcl_sampler(0); dcl_sampler(1); sample(0) r0, t0; sample(1) r1, t1;"
       "add r2, t0, t1; mad colour, r0, r1, r2",
       true},
      {"ps; dcl_pixel t0; fract r1, t0; fract r2, -t0.yzwx; fract r3, t0.wzyx; mad r1, r1, r2, r3; mul colour, r1, t0",
       true},
  };
  for (const ModeCase& mode_case : cases) {
    SCOPED_TRACE(mode_case.program);
    const Tokens tokens = assemble(mode_case.program);
    for (bool fetch_levels_spare : {false, true}) {
      const Outcome chosen = compile_with(tokens, fetch_levels_spare, false);
      EXPECT_EQ(chosen.error, ErrorCode::NONE);
      EXPECT_EQ(chosen.went_by_pressure_mode, mode_case.went_by_pressure_mode);
      // The claim runs one way only: after a block went by pressure mode, the forced result may
      // differ, so nothing is compared.
      if (!chosen.went_by_pressure_mode) expect_alike_when_forced(tokens, chosen, fetch_levels_spare);
    }
  }
}

TEST(PressureMode, RandomProgramsThatNeverGoByItCompileAlikeWhenItIsForced) {
  int alike = 0;
  const Seeds seeds(0, 200);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    ProgramKnobs knobs;
    // Four seeds in a row cover both shader types with and without the changed limit. Seed 6, for
    // instance, is a vertex shader of one statement with the limit set, as 6 % 4 = 2.
    knobs.type = seed % 2 == 0 ? il::ShaderType::VERTEX : il::ShaderType::PIXEL;
    knobs.features = ALL_FEATURES;
    knobs.statements = 1 + seed % 2;
    knobs.temporaries = 4;
    const Tokens tokens = random_program(seed, knobs);
    const bool fetch_levels_spare = seed % 4 >= 2;
    const Outcome chosen = compile_with(tokens, fetch_levels_spare, false);
    if (chosen.went_by_pressure_mode) continue;
    SCOPED_TRACE(command_to_repeat(seed));
    expect_alike_when_forced(tokens, chosen, fetch_levels_spare);
    ++alike;
  }
  // Had each seed been skipped above, the loop would have compared nothing and passed.
  EXPECT_GT(alike, 0);
}

}  // namespace
}  // namespace tessu::test
