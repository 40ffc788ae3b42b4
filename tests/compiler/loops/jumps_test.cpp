// Returns, breaks and continues that become flags, and the order of subroutines.
#include "compiler/opt/jumps/jump_lowering.h"
#include "tests/compiler/loops/flow_fixture.h"
#include "tests/models/ir/evaluator.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

class Jumps : public FlowFixture {
 protected:
  // An unrolled loop would leave no break to count, so loops with a known count have to stay loops
  // here.
  Jumps() { disable(Option::EARLY_UNROLLING); }

  int count_guards() const {
    int guards = 0;
    for (const Block& block : unit().blocks()) guards += block.has(BlockFlag::JUMP_GUARD);
    return guards;
  }

  // Labels come in block order, which is the order in which the subroutines are laid out. One that
  // was inlined or dropped has no entry block and so no label.
  std::vector<int> subroutine_labels() const {
    std::vector<int> labels;
    for (const Block& block : unit().blocks()) {
      if (const SubrEntryBlock* subroutine = block.as<SubrEntryBlock>()) labels.push_back(subroutine->label);
    }
    return labels;
  }
};

// The caller has a step behind both calls, so a return that left more than its own call would show
// in r0. Code that a taken return must skip gets a guard, and a loop that it must leave gets a
// break; a return with nothing behind it needs neither. In the sixth case three steps follow the
// return at three depths, which makes three guards, and two loops lie around it, which makes two
// breaks.
TEST_F(Jumps, AReturnSkipsTheRestOfItsOwnCallOnly) {
  const struct {
    const char* body;
    int guards, breaks;
  } cases[] = {
      {"step", 0, 0},
      {"if_gt r0.x, r0.y; step; return; endif", 0, 0},
      {"if_gt r0.x, r0.y; return; else; step; endif; step", 1, 0},
      {"if_gt r0.x, r0.y; if_gt r0.z, r0.w; return; endif; step; endif; step", 2, 0},
      {"loop; step; return; endloop; step", 1, 1},
      {"loop; loop; if_gt r0.x, r0.y; return; endif; step; endloop; step; endloop; step", 3, 2},
      // Two flags, one exit test.
      {"loop; if_gt r0.x, r0.y; return; endif; step; if_gt r0.x, r0.z; return; endif; endloop; step", 3, 1},
      {"loop; if_gt r0.x, r0.y; if_gt r0.z, r0.w; return; endif; step; break; endif; step; endloop; step", 2, 1},
      {"loop; if_gt r0.x, r0.y; if_gt r0.z, r0.w; return; endif; step; continue; endif; step; endloop; step", 2, 1},
  };
  for (const bool inlining : {true, false}) {
    inlining ? enable(Option::CALL_INLINING) : disable(Option::CALL_INLINING);
    for (const auto& [body, guards, breaks] : cases) {
      SCOPED_TRACE(body);
      const std::string text = program("call 1; step; call 1; step", std::string("func 1;") + body + "; endfunc");
      EXPECT_EQ(check(text, Pass::BUILD_SSA), "");
      // The counts below are of this second unit, not of the one checked in SSA form.
      ASSERT_EQ(check_built(text), "");
      // The program calls the subroutine twice. Inlined, the body stands there twice with its
      // guards and breaks; otherwise both calls share one.
      const int copies = inlining ? 2 : 1;
      EXPECT_EQ(count_guards(), copies * guards);
      EXPECT_EQ(count(BlockKind::BREAK), copies * breaks);
      EXPECT_EQ(count(Opcode::JUMP_TO_LABEL), 0);
    }
  }
}

TEST_F(Jumps, AGuardTestsItsFlagForZeroAndKnowsWhatItEncloses) {
  const std::string text =
      program("call 1", "func 1; if_gt r0.x, r0.y; return; endif; if_gt r0.z, r0.w; step; endif; endfunc");
  for (const bool two_sources : {false, true}) {
    target().flags.set(TargetFlag::TWO_SOURCE_BRANCHES, two_sources);
    ASSERT_EQ(check_built(text), "");
    ASSERT_EQ(count_guards(), 1);
    for (const Block& block : unit().blocks()) {
      if (!block.has(BlockFlag::JUMP_GUARD)) continue;
      const auto& guard = block.to<IfHeaderBlock>();
      EXPECT_EQ(guard.branch->opcode(), two_sources ? Opcode::BRANCH_COMPARE : Opcode::BRANCH);
      // Either kind of branch enters the guarded code on equality, that is, while the flag is
      // still zero and no return was taken.
      EXPECT_EQ(guard.branch->stored_compare, CompareKind::EQUAL);
    }
  }
}

TEST_F(Jumps, AJumpOutOfIfsLandsBehindTheChainedOne) {
  const auto text = [](const char* inner_end) {
    return program(std::string("if_gt r0.x, r0.y; if_gt r0.z, r0.w; step;") + inner_end + "; endif; step");
  };
  // Each call builds a fresh unit, so the second try does not meet what the refused one left
  // behind. The jump goes to the end of the inner then-block. With the outer if marked as chained,
  // it lands behind that if and skips the middle step; without the mark it is refused.
  const auto lower_jump = [&](bool chained) {
    EXPECT_EQ(check_built(text("endif; step")), "");
    std::vector<IfHeaderBlock*> ifs;
    for (Block& block : unit().blocks()) {
      if (block.is_if_header()) ifs.push_back(block.as<IfHeaderBlock>());
    }
    // Blocks are visited in program order, so the first header found is the outer if.
    ifs[0]->chained = chained;
    return run([&] {
      IrInstruction& jump = ifs[1]->then_block->append(unit().new_instruction(Opcode::JUMP_OUT_OF_IFS));
      PtrVector<IrInstruction> jumps(unit().scratch(), 1, &jump);
      JumpLowering(unit()).lower_jump_instructions(jumps);
    });
  };

  EXPECT_EQ(lower_jump(false), ErrorCode::UNSUPPORTED);
  ASSERT_EQ(lower_jump(true), ErrorCode::NONE);
  Random random(1);
  for (int trial = 0; trial < 16; ++trial) {
    const Environment environment = Environment::random(random);
    // The same flow without a jump: in the else arm the middle step runs just when the inner
    // condition fails, as it does when the jump skips it.
    const Interpretation expected = interpret(assemble(text("else; step; endif")), environment);
    EXPECT_EQ(differences(expected.results, evaluate(unit(), environment).results), "");
  }
}

TEST_F(Jumps, BreaksAndContinuesInIfsBecomeFlagsOnRequest) {
  enable(Option::LOWER_BREAKS_AND_CONTINUES);
  const struct {
    const char* body;
    int breaks, continues;
  } cases[] = {
      {"breakif_gt r0.x, r0.y; step", 1, 0},
      {"breakif_gt r0.x, r0.y; step; breakif_gt r0.z, r0.w; step", 1, 0},
      {"if_gt r0.x, r0.y; step; else; continueif_gt r0.z, r0.w; step; endif; step", 0, 0},
      {"if_gt r0.x, r0.y; if_gt r0.z, r0.w; break; else; continue; endif; endif; step; breakif_gt r0.x, r0.z", 1, 0},
      // With one break left, at its end, the loop is none.
      {"if_gt r0.x, r0.y; step; else; break; endif; step; break", 0, 0},
      // A flag could not keep the continue from the break.
      {"step; continueif_gt r0.x, r0.y; step; break", 1, 1},
  };
  // The body lies in the inner of two loops. The outer one has no jump of its own, so the counts
  // are the inner loop's, and the step behind the inner loop shows whether a jump left too much.
  for (const auto& [body, breaks, continues] : cases) {
    SCOPED_TRACE(body);
    const std::string text = program(std::string("loop; loop;") + body + "; endloop; step; endloop");
    EXPECT_EQ(check(text, Pass::BUILD_SSA), "");
    ASSERT_EQ(check_built(text), "");
    EXPECT_EQ(count(BlockKind::BREAK), breaks);
    EXPECT_EQ(count(BlockKind::CONTINUE), continues);
  }
}

TEST_F(Jumps, SubroutinesAreOrderedDroppedOrInlined) {
  disable(Option::CALL_INLINING);
  const std::string subroutines =
      "func 1; step; endfunc; func 2; call 1; step; call 1; endfunc; func 3; call 1; call 4; endfunc;"
      "func 4; loop; step; endloop; endfunc";
  // Even with the option off, a subroutine with a single call left is inlined. "call 2" takes in
  // 2, whose two calls of 1 keep 1 alive. "call 3" takes in 3, and then 1 and 4 with it: the calls
  // of 1 in subroutine 2 do not count, because nothing calls 2. Where both stay, the caller comes
  // before the callee.
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"step", {}},
      {"call 2; call 2", {2, 1}},
      {"call 2", {1}},
      {"loop; if_gt r0.x, r0.y; call 3; endif; endloop", {}},
  };
  for (const auto& [main, labels] : cases) {
    EXPECT_EQ(check(program(main, subroutines), Pass::BUILD_SSA), "");
    ASSERT_EQ(check_built(program(main, subroutines)), "");
    EXPECT_EQ(subroutine_labels(), labels) << main;
  }
}

TEST_F(Jumps, ACallThatNestsTooDeepIsDropped) {
  disable(Option::CALL_INLINING);
  std::string subroutines;
  for (int label = 1; label <= 33; ++label) {
    subroutines += "func " + std::to_string(label) + "; floor r1, r1;";
    subroutines += (label < 33 ? "call " + std::to_string(label + 1) : "") + "; endfunc;";
  }
  // Each of the 33 subroutines holds one floor and has one call, so no call block is left. The 32
  // floors show that the call of the last one was dropped, and that this does not fail the
  // compile.
  ASSERT_EQ(compile_until(Pass::BUILD_IR, assemble(program("call 1", subroutines))), ErrorCode::NONE);
  EXPECT_EQ(count(Opcode::FLOOR), 32);
  EXPECT_EQ(count(BlockKind::CALL_BLOCK), 0);
}

TEST_F(Jumps, RandomProgramsWithInlining) { EXPECT_EQ(check_random(0, 60, busy_flow(), Pass::BUILD_IR), ""); }

TEST_F(Jumps, RandomProgramsWithSubroutinesAndFlags) {
  disable(Option::CALL_INLINING);
  enable(Option::LOWER_BREAKS_AND_CONTINUES);
  EXPECT_EQ(check_random(100, 60, busy_flow(), Pass::BUILD_SSA), "");
}

}  // namespace
}  // namespace tessu::test
