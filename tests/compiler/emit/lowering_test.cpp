// Control flow, and the operations that take several words, run with the passes that would remove them switched off.
#include <gtest/gtest.h>

#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using compiler::Option;

// The conditions are in r0 and the values to add or multiply in r1. The results gather in r2 and
// r3, which start at zero because c40.x is 0; r3 often doubles as a loop counter that goes up by
// c40.y, which is 1.
constexpr const char* PROLOGUE =
    "vs; def i0, 3, 0, 1, 0; def c40, 0, 1, 2, 4; mov r0, v0; mov r1, v1; mov r2, c40.x; mov r3, c40.x;";
// The leading semicolon ends the last statement of a case, and subroutines can follow directly
// after endmain.
constexpr const char* EPILOGUE = "; mov position, r2; mov t0, r3; endmain;";

// Each lane of v0 steers one condition, and the runs take every combination.
std::vector<Trial> every_path(const Tokens& tokens) {
  std::vector<Trial> trials;
  Random random(1);
  // Bit n of signs steers lane n and boolean n alike. With signs at 5, x and z are 1.5 and
  // booleans 0 and 2 are set, while y and w are -0.5.
  for (int signs = 0; signs < 16; ++signs) {
    Environment environment = Environment::random(random);
    for (int lane = 0; lane < 4; ++lane) {
      environment.booleans[lane] = signs >> lane & 1;
      // Both values lie between whole numbers, so a compare with a counter never meets equality.
      // In the bare break case the counter passes -0.5 at 1, in the first round, but passes 1.5
      // only at 2, in the second.
      environment.inputs[{Slot::Usage::ELEMENT, 0}][lane] = environment.booleans[lane] ? 1.5f : -0.5f;
    }
    const Interpretation run = interpret(tokens, environment);
    // The interpreter's results become the expected values, so a program that it rejects or doubts
    // cannot serve as a reference.
    EXPECT_EQ(run.error + run.doubt, "");
    trials.push_back({environment, run.results});
  }
  return trials;
}

TEST(Lowering, EveryPathGivesTheInterpretedValues) {
  const struct {
    const char* name;
    const char* main;
    // Empty by default, for the cases that call nothing.
    const char* subroutines = "";
  } CASES[] = {
      {"flat if", "if_gt r0.x, c40.x; add r2, r1, c1; else; mul r2, r1, c2; endif"},
      {"nested ifs",
       "if_gt r0.x, c40.x; if_gt r0.y, c40.x; add r2, r1, c1; else; mul r2, r1, c2; endif; add r3, r2, c3;"
       "else; if_gt r0.z, c40.x; if_gt r0.w, c40.x; add r3, r1, c4; endif; add r2, r3, c5; endif; endif"},
      {"boolean ifs",
       "if_bool b0; add r2, r1, c1; if_bool b1; add r3, r1, c3; endif; else;"
       "if_gt r0.z, c40.x; if_bool b3; mul r2, r1, c2; else; mul r3, r1, c2; endif; endif; endif"},
      {"loop in an else arm", "if_gt r0.x, c40.x; mov r2, c1; else; loop; add r2, r2, r1; endloop; endif"},
      {"bare break", "loop; add r2, r2, r1; add r3, r3, c40.y; breakif_gt r3.x, r0.x; add r2, r2, c1; endloop"},
      {"break from nested ifs",
       "loop; if_gt r0.x, c40.x; if_gt r0.y, c40.x; add r3, r3, c2; break; endif; add r3, r3, r1; endif;"
       "add r2, r2, c1; endloop"},
      {"a break outlasts later continues",
       "loop; add r3, r3, c40.y; continueif_gt r0.y, r3.x; add r2, r2, r1; breakif_gt r0.x, c40.x;"
       "add r2, r2, c1; endloop"},
      {"continue wakes no thread outside its loop",
       "if_gt r0.x, c40.x; loop; add r3, r3, c40.y; if_gt r0.y, r3.x; add r2, r2, c2; continue; endif;"
       "add r2, r2, r1; endloop; endif"},
      {"nested loops",
       "loop; continueif_gt r0.x, r3.x; loop; add r2, r2, r1; breakif_gt r0.y, c40.x; add r2, r2, c1; endloop;"
       "add r3, r3, c40.y; breakif_gt r0.z, r3.x; endloop"},
      {"a subroutine's loops spare its caller's saved predicates",
       "if_gt r0.x, c40.x; loop; breakif_gt r0.y, r3.x; call 1; endloop; add r3, r3, c1; endif; call 1",
       "func 1; loop; loop; loop; add r2, r2, c2; breakif_gt r0.z, c40.x; endloop;"
       "breakif_gt r0.w, c40.x; endloop; add r3, r3, c40.y; breakif_gt r3.x, c40.y; endloop; endfunc"},
      {"lighting", "mul r1, r0, c40.yzxy; lighting r2, r1; mov r3, c1; lighting_sat r3.yz, r0.yxzw"},
  };
  for (const auto& [name, main, subroutines] : CASES) {
    ExecutingCompiler test;
    // With these off, a call stays a call, a loop keeps its jumps and an if stays a branch, so
    // each case reaches the emitter in the shape in which it is written.
    for (Option option : {Option::CALL_INLINING, Option::EARLY_UNROLLING, Option::LATE_UNROLLING, Option::IF_CONVERSION,
                          Option::HOISTING}) {
      test.disable(option);
    }
    const Tokens tokens = assemble(std::string(PROLOGUE) + main + EPILOGUE + subroutines);
    // An empty complaint means that every trial agreed.
    const std::string complaint = test.check_execution(tokens, every_path(tokens));
    EXPECT_TRUE(complaint.empty()) << name << ": " << complaint;
  }
}

TEST(Lowering, LevelsAndGradientsGoAheadOfTheirSample) {
  const struct {
    const char* sample;
    std::vector<const char*> words;
  } CASES[] = {
      {"sample_level(0) r0, t0, t1", {"set_level", "sample"}},
      {"sample_gradients(0) r0, t0, t1, t2", {"set_gradient_x", "set_gradient_y", "sample"}},
  };
  for (const auto& [sample, words] : CASES) {
    ExecutingCompiler test;
    const std::string complaint = test.check_execution(
        std::string("ps; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; dcl_sampler(0);") + sample + "; mov colour, r0");
    EXPECT_TRUE(complaint.empty()) << complaint;
    // The listing belongs to the program just checked, so this comes after check_execution.
    const std::string listing = test.microcode();
    size_t position = 0;
    // Each search starts where the last word was found, which makes the order count. Once a word
    // is missing, position is npos and later searches from there find nothing either, so the one
    // check after the loop covers all the words.
    for (const char* word : words) position = listing.find(word, position);
    EXPECT_NE(position, std::string::npos) << listing;
  }
}

}  // namespace
}  // namespace tessu::test
