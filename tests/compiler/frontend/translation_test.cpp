// The representation that the front end builds must compute what the tokens say.
#include <gtest/gtest.h>

#include "compiler/frontend/translator/translator.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/generated/generated_programs.h"
#include "tests/models/ir/checked_compiler.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using compiler::BlockFlag;
using compiler::BlockKind;
using compiler::Opcode;
using compiler::Option;
using compiler::Pass;

// Builds short shader texts, assembles them to tokens and has the base class run the front end on
// them. Most tests go through check up to the pass that builds the IR and expect an empty report.
// Where the shape of the IR matters too, they then count opcodes or blocks in unit(), which holds
// the result of the latest run. Target traits, options and the request are state of the fixture: a
// test sets them before it compiles, and they hold for its later compilations until it changes
// them.
class Translation : public testing::Test, protected CheckedCompiler {
 protected:
  // The statements find inputs in r0 to r3, and leave their result in r0.
  static std::string program(const std::string& statements, const std::string& subroutines = "") {
    // The inputs are copied to temporaries first, because the statements under test overwrite
    // their own operands. The main part must be closed by endmain before a function may follow, so
    // that word appears only when subroutines are given.
    return "ps; dcl_pixel t0; dcl_pixel t1; dcl_pixel t2; dcl_pixel t3; dcl_sampler(0); dcl_sampler(1);"
           "mov r0, t0; mov r1, t1; mov r2, t2; mov r3, t3;" +
           statements + "; mov colour, r0;" + (subroutines.empty() ? "" : "endmain;" + subroutines);
  }

  // This is an EXPECT, not an ASSERT, so the remaining cases of a list still run after one has
  // failed.
  void expect_right(const std::string& text) { EXPECT_EQ(check(text, Pass::BUILD_IR), ""); }
  void expect_all_right(std::initializer_list<std::string> cases) {
    for (const std::string& statements : cases) expect_right(program(statements));
  }
  // The setting lasts until the next call, so a test that wants both forms sets it at the top of
  // each round.
  void inline_calls(bool on) { on ? enable(Option::CALL_INLINING) : disable(Option::CALL_INLINING); }
};

TEST_F(Translation, EveryOperationMayOverwriteItsOwnSource) {
  // With r0.wzxy lane z takes the old x and lane w the old y. A translation that wrote lanes x and
  // y of r0 before it had read them for z and w would give wrong values here.
  for (const char* name :
       {"mov",      "mov_colour",  "mov_alias", "mov_expanded", "mov_marked", "abs",       "sign",
        "floor",    "ceil",        "round",     "trunc",        "fract",      "rcp",       "exp",
        "exp2",     "exp2_parts",  "log",       "sin",          "cos",        "tan",       "cossin",
        "asin",     "acos",        "atan",      "reduce_angle", "length",     "normalise", "normalise(5)",
        "lighting", "determinant", "transpose", "cossin_alias"}) {
    expect_right(program(std::string(name) + " r0, r0.wzxy"));
  }
  // These roots and logarithms get the absolute value, which keeps negative numbers out of their
  // source.
  for (const char* name : {"rsq", "rsq(2)", "sqrt", "log2", "log2(1)", "log2_parts"}) {
    expect_right(program(std::string(name) + " r0, |r0.wzxy|"));
  }
}

TEST_F(Translation, OperationsOfSeveralSources) {
  for (const char* name : {"add", "sub", "mul", "div", "mod", "min", "max", "pow", "movnz", "dot3", "dot4", "cross",
                           "distance", "distance_vector", "reflect", "reflect(1)"}) {
    // The destination is the first source here, and the middle one in the next list, so an early
    // write to r0 shows up in either position.
    expect_right(program(std::string(name) + " r0, |r0.yzwx|, -r1"));
  }
  for (const char* name : {"mad", "blend", "clamp", "dot2add", "face_forward"}) {
    expect_right(program(std::string(name) + " r0, r1, -r0.wzyx, r2"));
  }
  // A matrix product is a row of dot products with the same vector. As r0 is both vector and
  // destination, the result of the first product must not reach the later ones.
  for (const char* name : {"m4x4", "m4x3", "m3x4", "m3x3", "m3x2"}) {
    expect_right(program(std::string(name) + " r0, r0, -c4.yxwz"));
  }
  expect_all_right({"dcl_pixel diffuse; dcl_pixel specular; m3x3 r0, r1, diffuse", "add r0, cb0[5].wzyx, cb0[2]"});
}

// Equal operands tell > from >=, and a NaN tells an order from the opposite of its converse.
TEST_F(Translation, RelationsHoldAtTheirBoundaries) {
  for (const bool has_compares : {true, false}) {
    // Both values of the trait must give the same results, whichever way the comparison is
    // expressed in the IR.
    target().traits.input_opcode_variant = has_compares;
    // With a NaN operand both r1.x < NaN and r1.x >= NaN are false. A translation that turns one
    // into the negation of the other therefore takes the wrong branch, and the last case tries the
    // NaN on either side.
    for (const std::string relation : {"_ne", "_eq", "_gt", "_ge", "_le", "_lt"}) {
      // The operands c0.xy01 and c0.yx00 compare x with y in one lane and y with x in the next, so
      // unequal values meet in both orders. Lane z compares 0 with 0, and lane w compares 1 with
      // 0.
      expect_all_right({"set" + relation + " r0, c0.xy01, c0.yx00", "select" + relation + " r0, c0.xy01, r1, r2",
                        "select" + relation + "(0x80) r0, c0.xy01, r1, r2",
                        "if" + relation + " c0.y, c0.y; mov r0.x, r1; endif; if" + relation +
                            " c0.z, c1.w; mov r0.y, r1; endif; if" + relation + " c1.w, c0.z; mov r0.z, r1; endif",
                        "def c8, 0xffffffff, 0, 0, 0; if" + relation + " r1.x, c8.x; mov r0.x, r2; endif; if" +
                            relation + " c8.x, r1.y; mov r0.y, r2; endif"});
    }
  }
}

TEST_F(Translation, Modifiers) {
  for (const bool saturates : {true, false}) {
    // Without output modifiers on the target, saturation and scaling have to be reached some other
    // way, and the values may not differ.
    target().traits.allows_output_modifiers = saturates;
    expect_all_right({"mov r0, r1.x0z1", "mov r0, -r1.1111", "mov r0, |r1.x-yz-w|", "mov r0, r1_comp_bias_x2",
                      "add r0, r1_bias, r2_x2", "mov r0, -r1.zwxy_sign", "add r0, r1.wzyx_dy, r2_dz", "mov r0, r1_dw",
                      "mov r0, -|r1|_sat", "add_x2_sat r0.xz, r1, r2", "mul_d8 r0.x_01, r1, r2", "mov_sat r0.01_w, r1",
                      "sample_sat(1) r0.xw, t0_dw", "mov r0.x, r1; sample(0) r0, -c3.yx"});
  }
}

TEST_F(Translation, ARedirectedResultKeepsTheLanesThatItDoesNotWrite) {
  // Lanes x and z of the condition r1.0y0w are the constant 0, so movnz leaves them alone whatever
  // the input is. They must come out as r0 held them, not scaled by the _x2 that applies to the
  // written lanes.
  expect_all_right({"movnz_x2 r0, r1.0y0w, r2", "cross_x2 r0, r1, r2", "cossin_d2 r0, r1", "cossin_alias_x2 r0, r1",
                    "m4x3_x2 r0, r1, c0", "m3x3_d2 r0.xw, r1, c0", "m3x2_x4 r0.x1zw, r1, c0"});
}

// The source r1.011w has constants in the other lanes. Reading x by mistake would take the
// logarithm of 0, and reading y or z that of 1.
TEST_F(Translation, LogarithmLooksAtLaneWAlone) { expect_all_right({"log r0, r1.011w"}); }

// Cosine and sine run on the scalar unit, whose operations read lane w of their source unless told otherwise.
TEST_F(Translation, CosineAndSineLookAtLaneWAlone) {
  // The constants give away a read of lane x, y or z. In the last case the swizzle wzyx brings
  // r1.x into lane w, so that is the value whose sine lane y must receive.
  expect_all_right({"cossin r0.xy, r1.011w", "cossin_alias r0.xy, r1.100w", "cossin r0.y, r1.wzyx"});
}

TEST_F(Translation, ScalarResultsAreSpreadWhereTheUnitWritesOneLane) {
  target().flags.set(compiler::TargetFlag::SCALAR_UNIT_WRITES_ONE_LANE);
  expect_all_right({"rcp_sat r0.xzw, r1"});
  // Three lanes are asked for, yet one reciprocal that writes a single lane must do, with its
  // result copied to the others.
  EXPECT_EQ(count_if([](const auto& i) { return i.is(Opcode::RECIPROCAL_V0) && i.written_lanes().count() == 1; }), 1);
  // The flag set above stays on, so this case meets both conditions at once, and its source is
  // also its destination.
  target().answers.splits_scalar_result = true;
  expect_all_right({"sin r0.xy, r0"});
}

TEST_F(Translation, RelativeAddresses) {
  // The two forms of mova are mixed in both orders. In the fourth case mova(1) writes the whole of
  // a0 and mova then replaces y alone, so the x that indexes c8 must still come from the first
  // write.
  expect_all_right({"mova a0, r1; add r0, c8[a0.y], c9[a0.w]", "mova(1) a0, r1; m4x4 r0, r0, c8[a0.z]",
                    "mova a0.x, r1; mova(1) a0.y, r1; add r0, c8[a0.x], c8[a0.y]",
                    "mova(1) a0, r1; mova a0.y, r1; add r0, c8[a0.x], c8[a0.y]",
                    "def i0, 3, 1, 2, 0; loop; mad r0, r0, c2[loop], c3[loop]; endloop"});
}

TEST_F(Translation, JumpsInLoops) {
  // The bodies differ in where the jump stands and what follows it. In the sixth, c9 is 1 and 0.5,
  // so the break is certain and the loop ends in its first round with r0 + r2. In the last, the
  // inner break leaves the inner loop only, and the outer one is decided separately.
  for (const char* body :
       {"add r0, r0, r1; breakif_gt r0.x, r2.x; mul r0, r0, r3",
        "add r0, r0, r1; continueif_lt r0.x, r2.x; add r0, r0, r3",
        "add r0, r0, r1; break; if_gt r0.x, r1.x; mov r0, r2; endif",
        "if_gt r0.x, r1.x; add r0, r0, r2; break; else; add r0, r0, r3; continue; endif; mov r0, r1",
        "if_gt r0.x, r1.x; if_gt r0.y, r1.y; break; else; break; endif; mov r0, r3; endif; add r0, r0, r2",
        "add r0, r0, r2; if_ge c9.x, c9.y; break; endif; if_gt r0.x, r1.x; mov r0, r2; endif",
        "loop; add r0, r0, r1; breakif_gt r0.y, r2.y; endloop; breakif_gt r0.x, r2.x"}) {
    // The count of 3 in i0 gives a wrongly handled break or continue later rounds in which to
    // show.
    expect_right(program(std::string("def i0, 3, 0, 1, 0; def c9, 1, 0.5, 0, 0; loop;") + body + "; endloop"));
  }
}

// Outside the loops of its own function a break or a continue does nothing, also where the function is inlined into a
// loop of its caller.
TEST_F(Translation, JumpsOutsideLoopsAreDropped) {
  // With both jumps ignored, one call adds r1, r2 and r3 to r0. Honouring the break would stop
  // after r1.
  const std::string subroutine = "func 1; add r0, r0, r1; break; add r0, r0, r2; continue; add r0, r0, r3; endfunc";
  for (const bool inlines : {false, true}) {
    inline_calls(inlines);
    expect_right(program("add r0, r0, r1; break; mul r0, r0, r2; continue; add r0, r0, r3"));
    // Each of the three rounds must yield (r0 + r1 + r2 + r3) * r2. Once inlined, the break of the
    // function stands inside this loop and would end it in the first round if it were bound to it.
    expect_right(program("def i0, 3, 0, 1, 0; loop; call 1; mul r0, r0, r2; endloop", subroutine));
  }
}

TEST_F(Translation, KnownConditionsLeaveNoIf) {
  const std::string constants = "def c0, 1, 0.5, -2, 0; def_bool b1, 0;";
  // The operands fold together with their modifiers: |c0.z| is 2 and exceeds 1, c0.y_x2 is 1 and
  // equals the constant 1, and c0.xy_dy is 1 / 0.5 = 2. Some conditions hold and others fail, so
  // either branch may be the one that is kept.
  for (const char* condition : {"if_ge c0.x, c0.y", "if_lt c0.x, c0.y", "if_gt |c0.z|, c0.x", "if_eq c0.y_x2, c0.1",
                                "if_le -c0.z_sat, c0.x", "if_gt c0.xy_dy, c0.x", "if_bool b1"}) {
    expect_right(program(constants + condition + "; mov r0, r1; else; mov r0, r2; endif"));
    EXPECT_EQ(count(BlockKind::IF_HEADER) + count(BlockKind::IF_HEADER_S), 0) << condition;
  }
  // Just the values are checked here. In the first case b1 is 0, so the if nested in the dropped
  // branch must go with it. In the others the condition hangs on a relative address or on a
  // boolean that the text does not define.
  expect_all_right({constants + "if_bool b1; if_gt r0.x, r1.x; else; mov r0, r1; endif; mov r0, r3; endif",
                    constants + "mova a0, r1.1111; if_ge c0[a0.x].x, c0.y; mov r0, r1; endif",
                    "if_bool b2; mov r0, r1; else; mov r0, r2; endif"});
}

// Where jumps out of ifs become flags, an if opened inside another marks both headers; nothing else is marked.
TEST_F(Translation, NestedIfsAreMarkedWhereJumpsBecomeFlags) {
  // The text has four ifs: one that holds two others, and one that stands after them by itself.
  const Tokens tokens = assemble(
      program("if_gt r0.x, r1.x; if_gt r0.y, r1.y; mov r0, r2; endif; if_gt r0.z, r1.z; mov r0, r3; endif; endif;"
              "if_gt r0.w, r1.w; mov r0, r1; endif"));
  for (const bool lowered : {false, true}) {
    lowered ? enable(Option::LOWER_BREAKS_AND_CONTINUES) : disable(Option::LOWER_BREAKS_AND_CONTINUES);
    set_program(tokens);
    new_unit(ShaderKind::PIXEL);
    // The translator is called directly, so the flags are read as it leaves them, before a later
    // pass can touch the blocks.
    ASSERT_EQ(run([&] { translate_input_shader(unit()); }), compiler::ErrorCode::NONE);
    std::string marks;
    for (const compiler::Block& block : unit().blocks()) {
      // One digit is added per header in block order. The outer if and the two inside it give 111,
      // and the last, which neither holds an if nor lies in one, gives 0.
      if (block.is_if_header()) marks += block.has(BlockFlag::NESTED_IF) ? '1' : '0';
    }
    EXPECT_EQ(marks, lowered ? "1110" : "0000") << listing();
  }
}

// A loop knows where the instructions of its translation begin.
TEST_F(Translation, ALoopMarksItsFirstInstruction) {
  set_program(assemble(program("def i0, 3, 0, 1, 0; add r0, r0, r1; loop; mul r0, r0, r2; endloop")));
  new_unit(ShaderKind::PIXEL);
  ASSERT_EQ(run([&] { translate_input_shader(unit()); }), compiler::ErrorCode::NONE);
  int loops = 0;
  for (compiler::Block& block : unit().blocks()) {
    auto* loop = block.as<compiler::LoopHeaderBlock>();
    if (!loop) continue;
    ++loops;
    // The instruction that controls the loop is made before the body, so its id has to be lower
    // than the recorded one.
    EXPECT_LT(loop->control->id(), loop->first_instruction_id);
    // The body starts with the mul. Had the mark been taken too early it would name something
    // ahead of the loop, such as the add.
    const compiler::IrInstruction& first = *loop->successor()->instructions().begin();
    EXPECT_EQ(first.id(), loop->first_instruction_id) << listing();
    EXPECT_TRUE(first.is(Opcode::MUL)) << listing();
  }
  // Without this count the test would pass if no loop header were found, since the checks above
  // would never run.
  EXPECT_EQ(loops, 1);
}

// Fetches and level queries raise the highest resource; the sample that a kill tests does not.
TEST_F(Translation, TheRecordKeepsTheHighestResourceThatIsRead) {
  // The second case samples resource 1 before resource 0, so keeping the latest index instead of
  // the highest would give 0. A program that reads none reports -1.
  const struct {
    const char* statements;
    int highest;
  } cases[] = {
      {"mov r0, r1", -1},
      {"sample(1) r0, r1; sample(0) r2, r1; add r0, r0, r2", 1},
      {"query_level(6) r0, r1", 6},
      {"kill(0x105) r1; sample(0) r0, r1", 0},
  };
  for (const auto& c : cases) {
    set_program(assemble(program(c.statements)));
    new_unit(ShaderKind::PIXEL);
    // No case expects -2, so a result that was never assigned cannot pass for the -1 of a program
    // without resources.
    int highest = -2;
    ASSERT_EQ(run([&] { highest = translate_input_shader(unit()).highest_resource_index; }), compiler::ErrorCode::NONE)
        << c.statements;
    EXPECT_EQ(highest, c.highest) << c.statements;
  }
}

TEST_F(Translation, CallsAndReturns) {
  // Function 2 returns from inside an if and again before its last mov. If r0.x > r2.x it leaves
  // r0 as it was, otherwise it multiplies by r3, and neither mov may take effect.
  const std::string subroutines =
      "func 1; add r0, r0, r1; call 2; add r0, r0, r1; endfunc;"
      "func 2; if_gt r0.x, r2.x; return; mov r0, r1; endif; mul r0, r0, r3; return; mov r0, r2; endfunc";
  for (const bool inlines : {false, true}) {
    inline_calls(inlines);
    expect_right(program("call 1; call_bool b3, 2; add r0, r0, r2; call 1", subroutines));
    // The comparison is itself a truth value: no call block may remain with inlining, and at least
    // one must remain without it.
    EXPECT_EQ(count(BlockKind::CALL_BLOCK) == 0, inlines);
  }
}

TEST_F(Translation, SomeOpcodesSpeakOnlyToTheReader) {
  const auto tokens_with = [](const std::string& statement) {
    // The statement stands after the first of three calls, so it can influence the two that
    // follow. The single floor in the function makes inlined copies countable.
    return assemble("ps; call 1;" + statement + "; call 1; call 1; endmain; func 1; floor colour, c0; endfunc");
  };
  inline_calls(true);
  for (const char* ignored :
       {"op302", "op122(5)", "op79 40", "op110", "op118(0, 2); raw 40, 40", "comment 1; raw 40"}) {
    EXPECT_EQ(compile_until(Pass::BUILD_IR, tokens_with(ignored)), compiler::ErrorCode::NONE) << ignored;
    // Three copies show that the calls were all inlined and that the translator found its place
    // again after the statement and its operand words.
    EXPECT_EQ(count(Opcode::FLOOR), 3) << ignored;
  }
  ASSERT_EQ(compile_until(Pass::BUILD_IR, tokens_with("op310")), compiler::ErrorCode::NONE);
  // This opcode does have an effect: two of the three calls stay calls although inlining is on.
  EXPECT_EQ(count(BlockKind::CALL_BLOCK), 2);
}

TEST_F(Translation, UnwrittenTemporariesHoldTheDeclaredDefaults) {
  // x reads 0, y and z read 1, and the second declaration leaves all but y alone.
  const Tokens tokens = assemble("ps; dcl_lanes(0x25) r0; dcl_lanes(0xfb) r0; dcl_lanes(0) t0; mov colour.xyz, r5");
  // The declarations name r0 but the program reads r5, so the defaults apply to temporaries in
  // general. The last declaration names an input and must not disturb them. Compilation goes on to
  // SSA, unlike in the other tests.
  ASSERT_EQ(compile_until(Pass::BUILD_SSA, tokens), compiler::ErrorCode::NONE);
  EXPECT_EQ(evaluate(unit(), {}).results.outputs[slot_of(il::RegisterType::PIXEL_COLOUR)], (LaneValues{0, 1, 1}));
}

TEST_F(Translation, LightingRepeatsItsSourceWhereItTakesThree) {
  target().traits.lighting_takes_one_source = false;
  expect_all_right({"lighting r0, r1.wzyx"});
  // Equal value pointers show that the third source repeats the first rather than a copy of it.
  EXPECT_EQ(count_if([](const auto& i) { return i.is(Opcode::LIGHTING) && i.source(3).value == i.source(1).value; }),
            1);
}

TEST_F(Translation, VertexInputsAndOutputs) {
  // Only lanes y and w of v2 are declared, and the swizzle ywyw reads no others.
  expect_right(
      "vs; dcl_vertex(3) v1; dcl_vertex(0) v2.yw; add position, v1, v2.ywyw; mov diffuse.xy, v1; mov fog, v1.z");
  expect_right(
      "vs; dcl_vertex(0) v0; mov position, v0; fetch(2) r1, index0; stream(3) index2, -r1.wzyx; stream(1) index2, v0");
}

TEST_F(Translation, TheFogMayLiveInTheLastInterpolant) {
  target().flags.set(compiler::TargetFlag::FOG_IN_LAST_REGISTER);
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble("vs; mov position, c0; mov fog, c1")), compiler::ErrorCode::NONE);
  // Where the fog lands is the point here, not its value, so the destination is inspected: exactly
  // one instruction may write register 15 of that file.
  EXPECT_EQ(count_if([](const auto& i) { return i.dest.file == compiler::RegisterFile::INFOG && i.dest.number == 15; }),
            1)
      << listing();
}

TEST_F(Translation, InterfaceRegistersTakeTheirDeclaredUsage) {
  expect_right("vs; dcl_output(0) out3; dcl_output(0x45) out1; mov out3, c0; mov out1.xz, c1");
  expect_right("ps; dcl_input(0x45) in1; mov colour, in1");
}

TEST_F(Translation, MissingOutputsAreCompleted) {
  // An ASSERT cannot be used in a function that returns a value, hence the EXPECT. The environment
  // is empty, so these programs read no inputs.
  const auto output_of = [&](const char* text, il::RegisterType type) {
    EXPECT_EQ(compile_until(Pass::BUILD_IR, assemble(text)), compiler::ErrorCode::NONE);
    return evaluate(unit(), {}).results.outputs[slot_of(type)];
  };
  // Lanes x and y keep the 5 and 6 that were written, while the missing z becomes 0 and w becomes
  // 1. A colour that is never written becomes 0 in its four lanes.
  EXPECT_EQ(output_of("vs; def c0, 5, 6, 7, 8; mov position.xy, c0", il::RegisterType::POSITION),
            lanes_of({5, 6, 0, 1}));
  EXPECT_EQ(output_of("ps", il::RegisterType::PIXEL_COLOUR), lanes_of({0, 0, 0, 0}));
}

TEST_F(Translation, TheRequestSuppliesConstantsThatTheProgramDoesNotDefine) {
  const uint32_t booleans[] = {0, 1};
  // Both c2 and c4 are offered as 3, but the program defines c4 as 1 and its own definition must
  // win.
  const RequestLiteral literals[] = {{2, 0, {bits_of(3.0f)}}, {4, 0, {bits_of(3.0f)}}};
  const RequestVectorConstant loop_counts[] = {{{2, 0, 1, 0}}};
  request.bool_constants = {{nullptr, booleans}, {0, 2}};
  request.literals = {{nullptr, literals}, {0, 2}};
  request.vector_constants = {{nullptr, loop_counts}, {0, 1}};
  // By hand: r0 starts at 1 and two rounds add 1 each, giving 3. As b1 is 1 and 3 > 1, the colour
  // is 3 + 3 = 6. With the 3 of the request in c4 the second if would fail.
  const Tokens tokens = assemble(
      "ps; def c4, 1, 1, 1, 1; mov r0, c4; loop; add r0, r0, c4; endloop;"
      "if_bool b1; if_gt c2, c4; add colour, c2.x, r0; endif; endif");
  ASSERT_EQ(compile_until(Pass::BUILD_IR, tokens), compiler::ErrorCode::NONE);
  // Both conditions rest on supplied constants, so they are settled during translation and no
  // header is left.
  EXPECT_EQ(count(BlockKind::IF_HEADER) + count(BlockKind::IF_HEADER_S), 0);
  EXPECT_EQ(evaluate(unit(), {}).results.outputs[slot_of(il::RegisterType::PIXEL_COLOUR)], lanes_of({6, 6, 6, 6}));
}

TEST_F(Translation, StrictFormsNeedBothTheControlBitAndTheTarget) {
  for (const bool strict : {false, true}) {
    target().traits.is_strict_target = strict;
    expect_all_right(
        {"mul(1) r0, r0, r1; mul r0, r0, r2; normalise(1) r0, r0;"
         "clamp(1) r0, r0, r1, r2; blend(1) r0, r0, r1, r2; dot4(1) r0.x, r0, r3"});
    for (const Opcode form : {Opcode::MUL_IEEE, Opcode::MAD_IEEE, Opcode::MAX_IEEE, Opcode::MIN_IEEE, Opcode::DOT3_IEEE,
                              Opcode::DOT4_IEEE}) {
      // On a strict target each form occurs once, as the truth value counts as 1. The plain mul
      // beside mul(1) must not add a second MUL_IEEE, and on other targets the count is 0.
      EXPECT_EQ(count(form), strict);
    }
  }
}

TEST_F(Translation, RandomPrograms) {
  ProgramKnobs knobs;
  // With the features all enabled, statements meet in combinations that the cases above do not
  // list. The second run repeats the check with calls inlined.
  knobs.features = ALL_FEATURES;
  EXPECT_EQ(check_random(1, 60, knobs, Pass::BUILD_IR), "");
  inline_calls(true);
  EXPECT_EQ(check_random(1000, 60, knobs, Pass::BUILD_IR), "");
}

TEST_F(Translation, GeneratedPrograms) {
  // The fixed seed makes each run draw the same 30 states.
  Random random(1);
  for (int i = 0; i < 30; ++i) {
    const test::GeneratedPrograms programs(random_state(random));
    // The pointers refer to members of programs, which lives for one round, and the position-only
    // variant is checked beside the full vertex program.
    for (const Tokens* tokens : {&programs.vertex.tokens, &programs.pixel.tokens, &programs.position_only}) {
      const std::string report = check(*tokens, Pass::BUILD_IR);
      ASSERT_EQ(report, "");
    }
  }
}

}  // namespace
}  // namespace tessu::test
