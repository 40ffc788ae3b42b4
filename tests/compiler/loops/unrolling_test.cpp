/*
 * Checks that a loop can be replaced by copies of its body, or by the body itself, without a
 * change in the results, and that it stays where this is not possible. Loops are unrolled at two
 * points: while the program is translated, under EARLY_UNROLLING, or later by a direct call of
 * unroll_loops on a unit in SSA form. The second needs a unit whose loops survived the first, so
 * the option is off during that build and on again before the rewrite. Other tests call the
 * unwrapping of single-pass loops and the unrolling by four on units that they have prepared by
 * hand.
 */
#include "compiler/opt/loops/unrolling.h"

#include "compiler/opt/jumps/jump_lowering.h"
#include "compiler/opt/loops/single_pass_loops.h"
#include "tests/compiler/loops/flow_fixture.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

class Unrolling : public FlowFixture {
 protected:
  // Calls stay calls, so that loops are also tried with subroutines inside them that cannot be
  // seen as part of the body.
  Unrolling() { disable(Option::CALL_INLINING); }

  // Returns the verdict of the build if that already failed, and otherwise that of the rewrite.
  // The option is switched back before either return, so a later compile in the same test unrolls
  // early again.
  std::string check_unrolling_in_ssa_form(const Tokens& tokens) {
    disable(Option::EARLY_UNROLLING);
    const std::string verdict = check(tokens, Pass::BUILD_SSA);
    enable(Option::EARLY_UNROLLING);
    return verdict.empty() ? check_rewrite([&] { unroll_loops(unit()); }) : verdict;
  }

  // Counts loops without comparing results, for programs where only the decision matters. The
  // failure is not fatal because a function that returns a value cannot use ASSERT_EQ.
  int loops_left_of(const std::string& text) {
    EXPECT_EQ(compile_until(Pass::BUILD_IR, assemble(text)), ErrorCode::NONE);
    return count_loops();
  }

  // The three leading numbers are the count, the first index and its step: with a count of 3 the
  // index takes the values 2, 3 and 4.
  static std::string counting(const std::string& count) { return "def i0, " + count + ", 2, 1, 0;"; }
};

TEST_F(Unrolling, KeepsTheValuesInEitherForm) {
  const std::pair<const char*, int> bodies[] = {
      {"step", 0},
      {"mov r2, r0; mov r0, r1; mov r1, r2", 0},
      {"mad r0.xz, r0.yzwx, -|c3[loop].wzyx|, r1", 0},
      {"if_gt r0.x, r0.y; add r1, r1, c1[loop]; else; step; endif", 0},
      {"add r1, r1, c1[loop]; loop; mad r0, r0.yzwx, v1, c4[loop]; endloop; add r1, r1, c2[loop]", 0},
      {"loop(1); mad r0, r0.yzwx, v1, c4[loop]; endloop", 0},
      // The inner loops stay: one with an index of its own, and one that reads the outer loop's.
      {"loop; add r0, r0.yzwx, c4[loop]; breakif_gt r0.x, r0.y; endloop; add r1, r1, c2[loop]", 1},
      {"loop(1); add r0, r0.yzwx, c4[loop]; breakif_gt r0.x, r0.y; endloop", 1},
      {"call 1; add r1, r1, r0; call 1", 0},
      {"mova a0.x, r1.x; add r0, r0, c20[a0.x]; fract r1, r0", 0},
  };
  // The number beside a body is how many loops each copy of it keeps. Three rounds of a body with
  // one stubborn inner loop leave three loops, and a count of 0 leaves none, because the body goes
  // as well.
  for (const auto& [body, loops_in_body] : bodies) {
    for (const int trips : {0, 1, 3}) {
      SCOPED_TRACE(std::to_string(trips) + " times " + body);
      // The fract keeps r1 from 0 up to 1, so the address that the last body takes from it stays
      // at c20 or c21. The two calls behind the loop keep subroutine 1 from being inlined as one
      // with a single call.
      const std::string text = program(std::string("fract r1, r1; loop;") + body + "; endloop; call 1; call 1",
                                       "func 1; step; endfunc", counting(std::to_string(trips)));
      EXPECT_EQ(check(text, Pass::BUILD_SSA), "");
      EXPECT_EQ(count_loops(), trips * loops_in_body);
      EXPECT_EQ(check_unrolling_in_ssa_form(assemble(text)), "");
      EXPECT_EQ(count_loops(), trips * loops_in_body);
    }
  }
}

TEST_F(Unrolling, AddressesInputsAndOutputsDirectly) {
  const char* const programs[] = {
      "vs; dcl_vertex(0) v0; dcl_vertex(1) v1; dcl_vertex(2) v2; dcl_range v0, v2; def i0, 2, 1, 1, 0; mov r0, v0;"
      "loop; mul r0, r0.yzwx, v0[loop]; endloop; mov position, r0",
      "vs; dcl_vertex(0) v0; dcl_range texcoord0, texcoord1; def i0, 2, 0, 1, 0; mov r0, v0;"
      "loop; mul r0, r0.yzwx, c0; mov texcoord0[loop].xy, r0; endloop; mov position, r0",
      "ps; dcl_pixel texcoord0; dcl_pixel texcoord1; dcl_range texcoord0, texcoord1; def i0, 2, 0, 1, 0; mov r0, c0;"
      "loop; mul r0, r0.yzwx, texcoord0[loop]; endloop; mov colour, r0",
  };
  // In a copy of the body the index is a plain number, so an indexed register becomes a named one.
  // In the first program the index starts at 1 with two rounds, and v0[loop] turns into v1 and
  // then v2.
  for (const char* text : programs) {
    EXPECT_EQ(check(text, Pass::BUILD_SSA), "");
    EXPECT_EQ(count_loops(), 0);
    EXPECT_EQ(check_unrolling_in_ssa_form(assemble(text)), "");
    EXPECT_EQ(count_loops(), 0);
  }
}

// Once the declaration of texcoord1 is gone, nothing defines what the second round reads, and it cannot be named.
TEST_F(Unrolling, InSsaFormGivesUpOnAnInputThatHasNoDefinition) {
  const std::string text =
      "ps; dcl_pixel texcoord0; dcl_pixel texcoord1; dcl_range texcoord0, texcoord1; def i0, 2, 0, 1, 0; mov r0, c0;"
      "loop; mul r0, r0.yzwx, texcoord0[loop]; endloop; mov colour, r0";
  // The loop has to reach SSA form, where its indexed read does not yet name the input it will
  // need.
  disable(Option::EARLY_UNROLLING);
  ASSERT_EQ(compile_until(Pass::BUILD_SSA, assemble(text)), ErrorCode::NONE);
  IrInstruction* second = nullptr;
  for_each_instruction(unit(), [&](IrInstruction& i) {
    if (i.is(OpcodeCategory::INPUT_DECL) && i.dest.number == 1) second = &i;
  });
  // The loop reads the input through its index, which is no use of this declaration. It can
  // therefore be erased without leaving a reader behind.
  ASSERT_TRUE(second && second->is_unused());
  second->erase();
  EXPECT_EQ(run([&] { unroll_loops(unit()); }), ErrorCode::UNSUPPORTED);
}

TEST_F(Unrolling, NumbersTheElementsOfAnArray) {
  target().flags.set(TargetFlag::ARRAYS_IN_REGISTERS);
  ASSERT_EQ(loops_left_of(program("dcl_array x0[5]; loop; mov x0[loop], r0; add r0, r0, r1; endloop; mov r0, x0[4]")),
            0);
  Environment environment;
  environment.inputs[{Slot::Usage::ELEMENT, 0}] = {1, 2, 3, 4};
  environment.inputs[{Slot::Usage::ELEMENT, 1}] = {10, 10, 10, 10};
  // The index runs over 2, 3 and 4 while r0 grows by 10 a round. In the first lane x0[2] gets 1,
  // x0[3] gets 11 and x0[4] gets 21, which is the element read at the end.
  EXPECT_EQ(evaluate(unit(), environment).results.outputs[{Slot::Usage::POSITION}], lanes_of({21, 22, 23, 24}));
}

TEST_F(Unrolling, WritesThroughAnOutputIndexKeepTheirOrder) {
  const std::string text = program("dcl_range output0, output1; loop; mov output0[r1.x], r0; step; endloop");
  ASSERT_EQ(compile_until(Pass::BUILD_SSA, assemble(text)), ErrorCode::NONE);
  const IrInstruction* previous = nullptr;
  int ordered = 0;
  for_each_instruction(unit(), [&](const IrInstruction& write) {
    if (write.dest.file != RegisterFile::ORI) return;
    // A write names the one before it as its last source, because r1.x may send both to the same
    // output and the later one must win. Three rounds make three writes; the first has no
    // predecessor, which leaves two links.
    ordered += previous && write.producer(write.total_sources()) == previous;
    previous = &write;
  });
  EXPECT_EQ(ordered, 2) << listing();
}

TEST_F(Unrolling, LoadsIndexedConstantsFromTheirBuffer) {
  const std::string text = program("loop; add r0, r0, c1[loop]; endloop");
  target().traits.constants_in_register_file = false;
  target().traits.constant_buffer_register = 0;
  // The constants now have to come from a buffer, and the target has none to offer until its count
  // is raised to 1 below.
  EXPECT_EQ(compile_until(Pass::BUILD_IR, assemble(text)), ErrorCode::INTERFACE_LIMIT);

  target().limits.constant_buffer_count = 1;
  EXPECT_EQ(loops_left_of(text), 0);
  // One read for each of the three rounds, since the copies use different constants: c3, c4 and
  // c5.
  EXPECT_EQ(count_if([](const IrInstruction& i) {
              return i.is(Opcode::CONSTANT_BUFFER_READ) && i.source_file(2) == RegisterFile::C;
            }),
            3);
}

TEST_F(Unrolling, RefusesWhatIsUnknownOrTooLarge) {
  const std::string loop = "loop; max r0, r0.yzwx, v1; min r0, r0, v0; endloop";
  EXPECT_EQ(loops_left_of(program(loop, "", counting("200"))), 0);
  // The product is rounds times a size of 4 for this body, here 800. A retry uses it to choose
  // what to unroll less.
  EXPECT_EQ(shader_compiler().retry.largest_unroll_product, 200 * 4);
  EXPECT_EQ(unit().statistics.loops_seen, 1);
  EXPECT_EQ(unit().statistics.unrolled_before_ssa, 1);
  // In SSA form the same 200 rounds are too many. The loop stays, and that counts as a correct
  // result rather than as an error.
  EXPECT_EQ(check_unrolling_in_ssa_form(assemble(program(loop, "", counting("200")))), "");
  EXPECT_EQ(count_loops(), 1);

  // Four times the last one is 0 in 32 bits.
  for (const char* count : {"300", "-1", "0x40000000"}) EXPECT_EQ(loops_left_of(program(loop, "", counting(count))), 1);
  // Without a definition of i0 the count is not known until the program runs.
  EXPECT_EQ(loops_left_of(program(loop, "", "")), 1);
  // The rounds would read c254, c255 and c256, and the last lies past the end of the constants.
  EXPECT_EQ(loops_left_of(program("loop; add r0, r0, c0[loop]; endloop", "", "def i0, 3, 254, 1, 0;")), 1);
  // The subroutine reads the index of the loop that calls it. Its one body serves both calls in
  // every round, so there is no single number to put in place of the index.
  EXPECT_EQ(loops_left_of(program("loop; call 1; call 1; endloop", "func 1; add r0, r0, c0[loop]; endfunc")), 1);
  // An inner loop(1) has no index of its own, so the subroutine still reads the caller's, and both
  // loops stay.
  EXPECT_EQ(loops_left_of(program("loop; call 1; endloop", "func 1; loop(1); add r0, r0, c0[loop]; endloop; endfunc")),
            2);
  target().answers.refuses_unroll = true;
  EXPECT_EQ(loops_left_of(program(loop)), 1);
}

TEST_F(Unrolling, InSsaFormStopsOnceItsLimitIsReached) {
  const std::string two_loops = program("loop; step; endloop; loop; step; step; endloop", "", counting("3"));
  for (const int limit : {0, 1, 2}) {
    disable(Option::EARLY_UNROLLING);
    ASSERT_EQ(check(two_loops, Pass::BUILD_SSA), "");
    enable(Option::EARLY_UNROLLING);
    // The limit is a number of loops: with 1, one of the two is unrolled and the other is left as
    // it was.
    unit().compiler().limits.def_use_unroll_limit = limit;
    EXPECT_EQ(check_rewrite([&] { unroll_loops(unit()); }), "");
    EXPECT_EQ(count_loops(), 2 - limit);
    EXPECT_EQ(unit().counters.unrolled_loops, limit);
  }
}

TEST_F(Unrolling, ARetryStaysBelowTheLargestProductThatFailed) {
  std::vector<int> loops;
  // The hook plays a target on which the fully unrolled program is too long. The first attempt
  // unrolls both loops and is aborted. The second must stay below the larger product, that of the
  // loop with two steps, so it unrolls the other loop alone and passes.
  after_pass = [&](Pass, ShaderUnit& unit) {
    loops.push_back(count_loops());
    if (loops.back() == 0) unit.abort(ErrorCode::PROGRAM_TOO_LONG);
  };
  EXPECT_EQ(loops_left_of(program("loop; step; endloop; loop; step; step; endloop")), 1);
  EXPECT_EQ(loops, (std::vector{0, 1}));
}

TEST_F(Unrolling, ALoopThatAlwaysBreaksIsItsBody) {
  const struct {
    const char* body;
    const char* definitions;
    int loops;
    int unwrapped;
  } cases[] = {
      {"step; if_gt r0.x, r0.y; step; endif; break", "def i0, 3, 0, 1, 0;", 0, 1},
      {"loop; step; breakif_gt r0.x, r0.y; endloop; break", "def i0, 3, 0, 1, 0;", 1, 1},
      {"step; continueif_gt r0.x, r0.y; break", "def i0, 3, 0, 1, 0;", 1, 0},
      {"add r0, r0, c0[loop]; break", "def i0, 3, 2, 1, 0;", 1, 0},
      {"step; break", "def i0, 0, 0, 1, 0;", 1, 0},
      {"step; break", "", 1, 0},
  };
  // A loop is replaced by its body when that surely runs exactly once. A continue ahead of the
  // break could start another round, a read of the index needs the loop around it, and with a
  // count that is 0 or unknown the body might not run at all. In the second case the inner loop
  // stays, since its own break is conditional, while the outer one goes.
  for (const auto& [body, definitions, loops, unwrapped] : cases) {
    const std::string text = program(std::string("loop;") + body + "; endloop; step", "", definitions);
    EXPECT_EQ(check(text, Pass::BUILD_SSA), "");
    EXPECT_EQ(loops_left_of(text), loops) << body;
    EXPECT_EQ(unit().statistics.single_pass_loops, unwrapped) << body;
  }
}

TEST_F(Unrolling, NothingBehindTheBreakOfEveryPassKeepsTheLoop) {
  // The loop must survive the build so that it can be altered by hand before it is unwrapped.
  disable(Option::SINGLE_PASS_LOOPS);
  ASSERT_EQ(check_built(
                program("loop; step; if_gt r0.x, r0.y; step; endif; break; endloop; step", "", "def i0, 3, 0, 1, 0;")),
            "");
  enable(Option::SINGLE_PASS_LOOPS);
  LoopHeaderBlock& loop = first_loop();
  Block& leave = *loop.footer->prev();
  ASSERT_TRUE(leave.is_break());
  // No pass reaches a jump behind it.
  auto& unreached = unit().new_block<JumpBlock>(BlockKind::CONTINUE, &loop, 0);
  // The new block stands at the depth of the break, directly ahead of the footer. The edges and
  // the loop's count of continues are kept in step with it by hand.
  unreached.level = leave.level;
  unit().insert_block_after(leave, unreached);
  add_edge(unreached, *loop.footer);
  // With this edge the graph shows a way back to the header, though no pass can take it.
  add_edge(*loop.footer, loop);
  ++loop.continue_count;

  EXPECT_EQ(check_rewrite([&] { unwrap_single_pass_loops(unit()); }), "");
  EXPECT_EQ(count_loops(), 0);
  // The dead continue must go along with the loop that it names.
  EXPECT_EQ(count(BlockKind::CONTINUE), 0);
}

// Where calls stay calls, a read of the index outside every loop may be a subroutine's, which reads the index of the
// loop that calls it. Inlined, it would lie in that loop.
TEST_F(Unrolling, LoopsStayWhereSubroutinesMayReadTheirIndex) {
  const std::string subroutine = "func 1; add r0, r0, c0[loop]; endfunc";
  // The first loop would otherwise be unwrapped and the second unrolled. Either would take away
  // the index that the subroutine reads.
  for (const char* loop : {"loop; call 1; call 1; break; endloop", "loop; call 1; call 1; endloop"}) {
    EXPECT_EQ(check(program(loop, subroutine), Pass::BUILD_SSA), "") << loop;
    EXPECT_EQ(count_loops(), 1) << loop;
  }

  const std::string outside = "add r1, r1, c0[loop]; loop; step; break; endloop; loop; step; endloop";
  EXPECT_EQ(loops_left_of(program(outside)), 2);
  enable(Option::CALL_INLINING);
  // With inlining on, the first loop is replaced by its body and the second is unrolled, so the
  // two go by different ways.
  EXPECT_EQ(loops_left_of(program(outside)), 0);
  EXPECT_EQ(unit().statistics.single_pass_loops, 1);

  // A retry gives up inlining, while the option stays on, when it has unrolled nothing to give up.
  after_pass = [](Pass, ShaderUnit& unit) {
    RetryStrategy& retry = unit.compiler().retry;
    if (retry.attempt > 0) return;
    retry.largest_unroll_product = 0;
    unit.abort(ErrorCode::PROGRAM_TOO_LONG);
  };
  // The first attempt is aborted, and the second runs with calls kept although the option still
  // asks for inlining. The loop must then stay, so the decision has to follow what this attempt
  // does and not the option.
  EXPECT_EQ(check(program("loop; call 1; call 1; endloop", subroutine), Pass::BUILD_SSA), "");
  EXPECT_FALSE(shader_compiler().retry.call_inlining);
  EXPECT_EQ(count_loops(), 1);
}

TEST_F(Unrolling, AnOpenLoopRunsItsBodyFourTimesInAPass) {
  const std::pair<const char*, int> cases[] = {
      {"", 1}, {"breakif_gt r0.x, c20.x;", 4}, {"continueif_gt r0.x, r0.y; breakif_gt r0.z, c20.x;", 4}};
  for (const auto& [jumps, copies] : cases) {
    // With i0 undefined the count comes from outside. r1 counts the rounds from 0 by 1 and passes
    // 6.5 in round 7, so unless the loop ends earlier it leaves from the third copy of the second
    // pass, not at the end of one.
    ASSERT_EQ(check_built(program(std::string("mov r1, c20.z; loop; step; add r1, r1, c20.y; breakif_gt r1.x, c20.w;") +
                                      jumps + "endloop",
                                  "", "def c20, 0.75, 1, 0, 6.5;")),
              "");
    first_loop().open_ended = true;
    const int unrolled_before = unit().statistics.unrolled_before_ssa;
    EXPECT_EQ(check_rewrite([&] {
                // The copied jumps are gathered here and not yet lowered. Both lists have to be
                // lowered before the rewritten unit is evaluated.
                PtrVector<JumpBlock> breaks(unit().scratch()), continues(unit().scratch());
                unroll_loops_by_four(unit(), breaks, continues);
                JumpLowering lowering(unit());
                lowering.lower_break_blocks(breaks);
                lowering.lower_continue_blocks(continues);
              }),
              "");
    // The step is the body's one MAD, so the number of MADs is the number of copies. A loop with a
    // single break is left alone.
    EXPECT_EQ(count(Opcode::MAD), copies);
    EXPECT_EQ(unit().statistics.unrolled_before_ssa - unrolled_before, copies > 1 ? 1 : 0);
    EXPECT_EQ(first_loop().break_count, count(BlockKind::BREAK));
    // Four copies with two exits each would make eight breaks, but at most three may remain.
    EXPECT_LE(count(BlockKind::BREAK), 3);
  }
}

TEST_F(Unrolling, RandomProgramsBeforeSsaForm) { EXPECT_EQ(check_random(200, 60, busy_flow(), Pass::BUILD_SSA), ""); }

TEST_F(Unrolling, RandomProgramsInSsaForm) {
  // The random programs go through the helper, because an ordinary check would unroll their loops
  // before SSA form.
  EXPECT_EQ(
      judge_random(300, 60, busy_flow(), [&](const Tokens& tokens) { return check_unrolling_in_ssa_form(tokens); }),
      "");
}

}  // namespace
}  // namespace tessu::test
