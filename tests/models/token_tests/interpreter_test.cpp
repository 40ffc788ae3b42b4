/*
 * Feeds short token programs to the interpreter and compares the results with values worked out by
 * hand. The run helper wraps each body in a vertex program with fixed inputs, and check runs
 * tables of such bodies, demanding neither error nor doubt. Other tests look at the raw outcome
 * for extra outputs, kills, doubts and errors, and the last one tests the comparison itself. As r0
 * starts as all nines, a 9 in an expected value usually marks a lane that must stay untouched.
 */
#include "tests/models/tokens/interpreter.h"

#include <gtest/gtest.h>

#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

constexpr std::nullopt_t NONE = std::nullopt;

// Runs a vertex program in which r0 starts as (9, 9, 9, 9), and puts r0 into the position.
Interpretation run(const std::string& body, const std::string& subroutines = "") {
  Environment environment;
  environment.inputs[{Slot::Usage::ELEMENT, 0}] = {1, 2, 3, 4};
  environment.inputs[{Slot::Usage::ELEMENT, 1}] = {-1.5f, 0.25f, 2.5f, -0.5f};
  // Becomes the middle part of the address in the memory export test.
  environment.inputs[{Slot::Usage::INDEX, il::STREAM_INDEX_REGISTER}] = {7};
  // c0 to c3 also serve as a matrix, with determinant 3 * 4 * (2 * 5 - 1 * 1) = 108. c4 holds
  // values that are awkward to round, and the 9 that fills r0.
  environment.constants = {{{2, 0, 0, 1}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 0, 0, 5}, {0.1f, 0.3f, 1e6f, 9}}};
  // Three passes, with the loop register starting at 1 and rising by 1.
  environment.integers[0] = {3, 1, 1};
  environment.booleans[1] = true;
  // Gives back the coordinates and the sampler number, so the result shows what the fetch was
  // asked for.
  environment.sample = [](int sampler, float u, float v) { return Vector4{u, v, static_cast<float>(sampler), 1}; };
  return interpret(assemble("vs; mov r0, c4.w;" + body + "; mov position, r0; endmain;" + subroutines), environment);
}

struct Case {
  const char* body;
  Vector4 expected;
  const char* subroutines = "";
};

void check(std::initializer_list<Case> cases) {
  for (const Case& row : cases) {
    const Interpretation outcome = run(row.body, row.subroutines);
    // Doubt counts as failure here, so the rows must avoid values on which correct evaluations
    // could differ.
    EXPECT_EQ(outcome.error + outcome.doubt, "") << row.body;
    EXPECT_EQ(differences({{{Slot{}, lanes_of(row.expected)}}}, outcome.results), "") << row.body;
  }
}

TEST(Interpreter, AppliesModifiersInOrder) {
  // Each row would come out differently in another order. For v1.x = -1.5, _comp_bias_x2 gives
  // 2.5, then 2, then 4. In -v1_sat the negation comes first, so -1.5 becomes 1.5 and saturates to
  // 1. The _dz row divides only x and y by z: 4, 1, 2, 3 becomes 2, 0.5, 2, 3.
  check({
      {"mov r0, v0.w0-y1", {4, 0, -2, 1}},
      {"mov r0, v1_comp_bias_x2", {4, 0.5f, -4, 2}},
      {"mov r0, -|v1.xyz0_sign|", {-1, -1, -1, 0}},
      {"mov r0, -v1_sat", {1, 0, 0, 0.5f}},
      {"mov r0, v0.wxyz_dz", {2, 0.5f, 2, 3}},
      {"mov_x2_sat r0.xyw, v1", {0, 0.5f, 9, 0}},
      {"mov_d4 r0.x_01, v0", {0.25f, 9, 0, 1}},
  });
}

TEST(Interpreter, ComputesHandWorkedValues) {
  // Scalar operations without a swizzle often read w, so rcp of v0 gives 1/4. In the mod row x has
  // a zero divisor and keeps its value. The declaration of v0.yw packs the first two components of
  // element 1 into y and w. In the mova row v1.z is 2.5: the plain form gives 2 and reaches c3,
  // while mova(1) gives 3 and reaches c4, whose y is 0.3.
  check({
      {"mad r0, v0, v1, c0", {0.5f, 0.5f, 7.5f, -1}},
      {"blend r0, v1.y, v0, c0", {1.75f, 0.5f, 0.75f, 1.75f}},
      {"clamp r0, v1, v0.0, v0.y", {0, 0.25f, 2, 0}},
      {"floor r0.x, v1; ceil r0.y, v1; round r0.z, v1; trunc r0.w, v1.x", {-2, 1, 3, -1}},
      {"mod r0, v1, c0.zxxx", {-1.5f, 0.25f, 0.5f, -0.5f}},
      {"select_ge(0x80) r0, v0.0xyz, v0, v1", {-1.5f, 2, 3, 4}},
      {"set_gt r0.xy, v0.yz, v0.y; set_ge r0.zw, v0.xxxy, v0.y", {0, 1, 0, 1}},
      {"movnz r0, c0, v0", {1, 9, 9, 4}},
      {"rcp r0.x, v0; rsq r0.y, v0; pow r0.z, v0, v1; exp2 r0.w, v0", {0.25f, 0.5f, 0.5f, 16}},
      {"exp r0.x, v0.x; log r0.y, -v0; log2 r0.z, v0; tan r0.w, v0.x", {2.71828f, 1.38629f, 2, 1.55741f}},
      {"acos r0.x, v1; asin r0.y, v1; atan r0.z, v0; reduce_angle r0.w, v0", {2.0944f, -0.5236f, 0.7854f, -2.28319f}},
      {"cossin r0, v0.x", {0.5403f, 0.84147f, 9, 9}},
      {"exp2_parts r0, v1.z", {4, 0.5f, 5.65685f, 1}},
      {"log2_parts r0, v0.z", {1, 1.5f, 1.58496f, 1}},
      {"dot3 r0.x, v0, v1; dot2add r0.y, v0, v1, c2; length r0.z, v0; determinant r0.w, c0", {6.5f, 3, 5.47723f, 108}},
      {"cross r0, v0, v1", {4.25f, -7, 3.25f, 9}},
      {"normalise r0, v0.z0wx", {0.6f, 0, 0.8f, 0.2f}},
      {"reflect r0, v0, v0.0100", {1, -2, 3, 4}},
      {"face_forward r0, v0, v1, c0", {-2, 0, 0, -1}},
      {"lighting r0, v0.yzxy", {1, 2, 9, 1}},
      {"m4x3 r0, v0, c0", {6, 6, 12, 9}},
      {"m3x2 r0, v0, c0", {2, 6, 9, 9}},
      {"transpose r0, c1", {0, 0, 1, 0.1f}},
      {"sample(2) r0, v0_dw", {0.25f, 0.5f, 2, 1}},
      {"rsq r1, v0.0; mul r0, r1, v0.0; pow r0.x, v0.0, v0", {0, 0, 0, 0}},
      {"dcl_vertex(1) v0.yw; mov r0.yw, v0; def c0, 5, 6, 7, 8; mov r0.x, c0.z", {7, -1.5f, 9, 0.25f}},
      {"mova a0.y, v1.z; mov r0, c1[a0.y]; mova(1) a0.x, v1.z; mov r0.y, c1[a0.x]", {1, 0.3f, 0, 5}},
      {"to_int r1, v0; mov x0[3], v1; mov r0, x0[r1.y + 1]", {-1.5f, 0.25f, 2.5f, -0.5f}},
  });
}

TEST(Interpreter, FollowsTheFlowOfControl) {
  // The indexed loop adds c1, c2 and c3 to the nines: x is 9 + 0 + 0 + 1 = 10. In the nested loops
  // the first outer pass skips the rest, so y counts 2; the inner loop then runs twice and later
  // once, so z is 3. The second taken call of func 4 returns from inside its loop and leaves y at
  // 10. The function that calls itself adds 1 thirty-two times, 9 + 32 = 41, and deeper calls end
  // without an error. Of two functions with one number, the first counts.
  check({
      {"if_gt v0.y, c0; mov r0.x, v0; else; if_ge v0.y, c0; mov r0.y, v0; endif; endif", {9, 2, 9, 9}},
      {"if_bool b0; mov r0.x, v0; endif; if_bool b1; mov r0.y, v0; else; mov r0.z, v0; endif", {9, 2, 9, 9}},
      {"loop; add r0, r0, c0[loop]; endloop", {10, 12, 13, 14}},
      {"def i0, 0, 0, 0, 0; loop; mov r0, v0; endloop; break", {9, 9, 9, 9}},
      {"mov r0, v0.0; loop; add r0.x, r0, v0.1; continueif_eq r0, v0.x; add r0.y, r0, v0.1;"
       "loop(1); add r0.z, r0, v0.1; if_ge r0.z, v0.y; break; endif; endloop; endloop",
       {3, 2, 3, 0}},
      {"call 4; call_bool b0, 4; call_bool b1, 4; mov r0.w, v0",
       {11, 10, 9, 4},
       "func 4; add r0.x, r0, v0.1;"
       "loop; if_gt r0.y, c4.w; return; endif; endloop; add r0.y, r0, v0.1; endfunc"},
      {"call 1", {41, 9, 9, 9}, "func 1; add r0.x, r0, v0.1; call 1; endfunc"},
      {"call 2", {1, 9, 9, 9}, "func 2; mov r0.x, v0; endfunc; func 2; mov r0.y, v0; endfunc"},
  });
}

TEST(Interpreter, ReportsOutputsMemoryAndKills) {
  // r1.z is never written, so copying it to an output raises the flag and leaves that lane without
  // a value. Fog keeps only its x lane.
  const Interpretation vertex = run("mov r1.x, v0; mov specular.xz, r1; mov fog, v1; stream(0x83) index2, v0");
  EXPECT_TRUE(vertex.wrote_undefined);
  EXPECT_EQ(vertex.results.outputs.at({Slot::Usage::COLOUR, 1}), (LaneValues{1, NONE, NONE, NONE}));
  EXPECT_EQ(vertex.results.outputs.at({Slot::Usage::FOG, 0}), (LaneValues{-1.5f, NONE, NONE, NONE}));
  EXPECT_EQ(vertex.results.memory.at({1, 7, 3}), lanes_of({1, 2, 3, 4}));

  // Both programs see the same empty environment, so the sign of t0 alone decides.
  EXPECT_TRUE(interpret(assemble("ps; kill -t0"), {}).results.killed);
  EXPECT_FALSE(interpret(assemble("ps; kill t0"), {}).results.killed);
}

TEST(Interpreter, DoubtsWhatCorrectEvaluationsMayDisagreeOn) {
  // Several rows multiply 0.1 by 3 and compare with 0.3, where rounding settles the outcome;
  // another adds 0.1 to 1e6 and takes 1e6 away again, which loses most of the digits.
  for (const char* body :
       {"rcp r0, v0.0", "log2 r0, v1", "mul r1, c4.x, v0.z; if_ge r1, c4.y; endif", "div r1, v0, v0; floor r0, r1",
        "add r1, c4.z, c4.x; sub r0, r1, c4.z", "mul r1, c4.x, v0.z; set_eq r0, r1, c4.y", "rsq r1, -v0; exp2 r0, r1",
        "rsq r1, -v0.0; exp2 r0, r1"}) {
    EXPECT_NE(run(body).doubt, "") << body;
  }
  // The same reciprocal of zero raises no doubt while it stays in a register that no output
  // depends on.
  EXPECT_TRUE(run("rcp r1, v0.0").reliable());
}

TEST(Interpreter, RefusesMalformedPrograms) {
  // Covers unbalanced blocks, an unknown function, a branch on a register never written, a loop
  // index outside a loop and bad opcodes.
  for (const char* body : {"endif", "loop; else; endloop", "call 3", "if_eq r5, v0; endif", "set(7) r0, v0, v0",
                           "mov r0, c0[loop]", "op74", "op200"}) {
    EXPECT_NE(run(body).error, "") << body;
  }
}

TEST(Values, DifferencesFindWhatIsWrongMissingOrStray) {
  // A lane expected as NONE accepts anything, so the 5 passes. Being off by 0.1 in 1000 or by 1e-5
  // at zero is tolerated, but 1e-3 at zero is not. A missing lane, an unexpected memory write and
  // a differing kill each count as differences.
  const Results expected{{{Slot{}, LaneValues{1000, NONE, 0, 0}}}};
  EXPECT_EQ(differences(expected, {{{Slot{}, LaneValues{1000.1f, 5, 1e-5f, 0}}}}), "");
  EXPECT_NE(differences(expected, {{{Slot{}, LaneValues{1000, 5, 1e-3f, 0}}}}), "");
  EXPECT_NE(differences(expected, {{{Slot{}, LaneValues{1000, 5, 0, NONE}}}}), "");
  EXPECT_NE(differences(expected, {expected.outputs, {{MemoryAddress{}, LaneValues{}}}}), "");
  EXPECT_NE(differences(expected, {expected.outputs, {}, true}), "");
}

}  // namespace
}  // namespace tessu::test
