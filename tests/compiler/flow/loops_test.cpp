/*
 * Compiles small vertex programs built around a single loop and checks whether the compiler counts
 * the loop, leaves its break in place, passes the count on to the driver or unrolls it. The
 * fixture writes the program text, a compile leaves its result in unit(), and loop() then searches
 * that unit for the header, so each expectation reads what the latest compile has left.
 */
#include <gtest/gtest.h>

#include "compiler/core/ir/predicates.h"
#include "compiler/opt/flow/control_flow.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

struct CountedLoopsTest : testing::Test, ExecutingCompiler {
  // c9 holds the start, the limit and the step; r2 is computed before the test and read after the loop.
  static std::string program(const std::string& bounds, const std::string& test,
                             const std::string& body = "add r1, r1, r2") {
    // The test comes before the body and the step after it, so the count is the number of bodies
    // completed before the break. The 0 appended to the bounds is c9.w, which one of the tests
    // below compares with.
    return "vs; dcl_vertex(0) v0; def i0, 255, 0, 1, 0; def c9, " + bounds +
           ", 0; mov r0.x, c9.x; mov r1, v0; mov r2, v0; loop;" + "mul r2, r0.x, c9.z;" + test + ";" + body +
           "; add r0.x, r0.x, c9.z; endloop; add position, r1, r2";
  }

  LoopHeaderBlock* loop() const {
    for (const Block& block : unit().blocks()) {
      if (block.is_loop_header()) return &block.to<LoopHeaderBlock>();
    }
    // Reached when no header is left, as after unrolling; tests that expect a loop dereference the
    // result without a check.
    return nullptr;
  }
};

TEST_F(CountedLoopsTest, TheCountIsTheOneThatTheProgramWouldReach) {
  constexpr int LEFT_OPEN = 255;
  const struct {
    const char* bounds;
    const char* test;
    // A step of 0.5 from 0 to 2.5 runs the body at 0, 0.5, 1, 1.5 and 2, which makes 5. Where the
    // test looks ahead, r3.x = r0.x + 1 reaches 4 while r0.x is still 3, which makes 3.
    int count;
  } cases[] = {
      {"0, 10, 1", "breakif_ge r0.x, c9.y", 10},
      {"0, 2.5, 0.5", "breakif_ge r0.x, c9.y", 5},
      {"0, 10, 1", "breakif_ne r0.x, c9.y", 0},
      {"10, 5, 1", "breakif_ge r0.x, c9.y", 0},
      {"6, 0, -2", "breakif_gt c9.y, r0.x", 4},
      {"0, 4, 1", "if_lt r0.x, c9.y; else; break; endif", 4},
      {"0, 4, 1", "add r3.x, r0.x, c9.z; breakif_eq r3.x, c9.y", 3},
      {"0, 7, 1", "add r3.x, r0.x, -c9.y; select_ge r3.x, r3.x, c9.w, c9.z; breakif_eq r3.x, c9.w", 7},
      {"0, 300, 1", "breakif_ge r0.x, c9.y", LEFT_OPEN},
      {"0, 10, 0", "breakif_ge r0.x, c9.y", LEFT_OPEN},
      {"0, 10, 1", "breakif_ge r0.x, v0.x", LEFT_OPEN},
  };
  // Short loops would otherwise be unrolled, and loop() would find no header.
  disable(Option::LATE_UNROLLING);
  for (const auto& [bounds, test, count] : cases) {
    EXPECT_EQ(check_execution(program(bounds, test)), "");
    ASSERT_EQ(check(program(bounds, test)), "");
    EXPECT_EQ(loop()->loop_constant_count(), count) << bounds << " " << test << "\n" << listing();
    // The hardware count ends a counted loop, so its break has to be gone; a loop left open still
    // needs it.
    EXPECT_EQ(loop()->break_count, count == LEFT_OPEN ? 1 : 0);
    EXPECT_EQ(unit().statistics.hardware_loops, count == LEFT_OPEN ? 0 : 1);
  }
}

TEST_F(CountedLoopsTest, ALoopWithoutABoundGetsOne) {
  constexpr int LONGEST = 4095;
  disable(Option::LATE_UNROLLING);
  for (const int limit : {300, LONGEST, LONGEST + 1}) {
    const std::string bounds = "0, " + std::to_string(limit) + ", 1";
    // Stops early so that the loop can be changed by hand before optimise_control_flow() is run on
    // it alone.
    ASSERT_EQ(compile_until(Pass::ELIMINATE_DEAD_CODE, assemble(program(bounds, "breakif_ge r0.x, c9.y"))),
              ErrorCode::NONE);
    loop()->open_ended = true;
    loop()->control->change_opcode(Opcode::INT_LOOP_CONTROL);

    EXPECT_EQ(check_rewrite([&] { optimise_control_flow(unit()); }), "");
    // 4096 is one more than the longest count, so the break has to stay; 300 and 4095 still become
    // counts.
    if (limit > LONGEST) {
      EXPECT_TRUE(loop()->open_ended && loop()->break_count == 1) << limit;
      continue;
    }
    EXPECT_TRUE(loop()->is_rep && !loop()->open_ended && loop()->break_count == 0) << limit;
    EXPECT_EQ(loop()->loop_constant_count(), limit);
  }
}

TEST_F(CountedLoopsTest, ALimitInAConstantIsLeftForTheDriverToCount) {
  // The program does not define c3, so the limit is unknown here and the literal says where to
  // find it.
  ASSERT_EQ(compile_until(Pass::CLEANUP_CFG, assemble(program("0, 0, 1", "breakif_ge r0.x, c3.z"))), ErrorCode::NONE);
  const LoopParams* params = loop()->loop_constant_definition()->literal().loop_params;
  ASSERT_NE(params, nullptr) << listing();
  EXPECT_EQ(params->limit_register, 3);
  EXPECT_EQ(params->limit_channel, Z);
  EXPECT_EQ(params->loop_count, 255);
  EXPECT_EQ(unit().statistics.hardware_loops, 1);
  EXPECT_EQ(unit().statistics.counted_at_run_time, 1);

  std::string from_constant = program("0, 0, 1", "breakif_ge r0.x, c3.z");
  from_constant.replace(from_constant.find("c9.x"), 4, "c5.y");
  ASSERT_EQ(compile_until(Pass::CLEANUP_CFG, assemble(from_constant)), ErrorCode::NONE);
  params = loop()->loop_constant_definition()->literal().loop_params;
  EXPECT_TRUE(params && params->start_register == 5 && params->start_channel == Y) << listing();

  // A plain read from a buffer does not say which element the driver should start from, as a window on it would.
  target().flags.set(TargetFlag::BUFFERS_AND_ARRAYS);
  from_constant.replace(from_constant.find("c5.y"), 4, "cb2[5].y");
  ASSERT_EQ(compile_until(Pass::CLEANUP_CFG, assemble(from_constant)), ErrorCode::NONE);
  EXPECT_EQ(unit().statistics.counted_at_run_time, 0) << listing();

  // With the limit unknown, a start of 1 or a step of 2 is enough to keep the break.
  for (const char* beyond_the_driver : {"1, 0, 1", "0, 0, 2"}) {
    EXPECT_EQ(check(program(beyond_the_driver, "breakif_ge r0.x, c3.z")), "");
    EXPECT_EQ(loop()->break_count, 1);
  }
}

TEST_F(CountedLoopsTest, AnUnrolledLoopReadsItsConstantsDirectly) {
  for (const char* address : {"mova a0.x, r0.x", "mova(1) a0.x, r0.x"}) {
    // The body runs at 0.75, 1.75 and 2.75, fractions for which the index depends on how each form
    // of mova rounds.
    const std::string text =
        program("0.75, 3, 1", "breakif_ge r0.x, c9.y", std::string(address) + "; mad r1, c2[a0.x], r2, r1");
    EXPECT_EQ(check_execution(text), "");
    ASSERT_EQ(check(text), "");
    EXPECT_EQ(loop(), nullptr);
    EXPECT_EQ(count_if(index_move_to_index_file), 0) << listing();
  }
}

TEST_F(CountedLoopsTest, RandomProgramsKeepTheirValues) {
  ProgramKnobs knobs;
  knobs.features = STRAIGHT_LINE | Features{Feature::IFS, Feature::LOOPS, Feature::CALLS, Feature::RELATIVE_ADDRESSES,
                                            Feature::OPEN_LOOPS};
  knobs.statements = 12;
  EXPECT_EQ(check_random_execution({7000, 20}, knobs), "");
  disable(Option::LATE_UNROLLING);
  EXPECT_EQ(check_random_execution({7100, 20}, knobs), "");
}

}  // namespace
}  // namespace tessu::test
