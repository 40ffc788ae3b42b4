// Options, the order of the passes, and what happens from one attempt to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "compiler/core/context/result_writers.h"
#include "tests/models/compiler/test_compiler.h"
#include "tests/models/tokens/assembler.h"

namespace tessu::test {
namespace {

using namespace compiler;

// Has no loops, so the unroll products in these tests are just those that the hook notes.
constexpr const char* VERTEX_PROGRAM = "vs; mov position, c0";

// It always runs, and early.
constexpr Pass FAILING_PASS = Pass::ASSIGN_LITERAL_REGISTERS;

// Names the switches that are on, in a fixed order that the expected texts must follow. The unroll
// limit is always given, even for a first attempt that is not held to it.
std::string describe(const RetryStrategy& retry) {
  std::string text = "unroll " + std::to_string(retry.unroll_limit);
  if (retry.hoisting) text += " hoist";
  if (retry.force_pressure_mode) text += " force";
  if (retry.forbid_pressure_mode) text += " forbid";
  if (retry.call_inlining) text += " inline";
  if (retry.input_compaction) text += " compact";
  if (retry.constant_literals) text += " literals";
  return text;
}

// What an attempt went by, as the passes would note it.
struct SwitchesGoneBy {
  // True by default, so that turning a switch off counts as a change and the retry is run.
  bool hoisting = true;
  bool pressure_mode = true;
  bool call_inlining = true;
};

class AttemptTest : public testing::Test, protected TestCompiler {
 protected:
  using Attempts = std::vector<std::string>;

  // Every attempt unrolls the loops that it may (the first is held to no limit), goes by the switches, and then fails.
  Attempts attempts_failing_with(ErrorCode error, std::vector<int> loop_products = {}, SwitchesGoneBy gone_by = {}) {
    Attempts attempts;
    // Plays the part of the passes: at one fixed pass it records the strategy, notes what the
    // attempt did, and aborts. The choice of the next attempt rests on those notes.
    after_pass = [&](Pass pass, ShaderUnit& unit) {
      if (pass != FAILING_PASS) return;
      RetryStrategy& retry = unit.compiler().retry;
      // Recorded before the notes below, so it shows the strategy that the attempt began with.
      attempts.push_back(describe(retry));
      for (int product : loop_products) {
        // A loop above the limit counts as not unrolled. Under a limit of 299, products 40 and 300
        // leave 40 as the largest, and the next limit is 39.
        if (retry.attempt == 0 || product <= retry.unroll_limit) {
          retry.largest_unroll_product = max(retry.largest_unroll_product, product);
        }
      }
      retry.hoisted = gone_by.hoisting;
      retry.went_by_pressure_mode = gone_by.pressure_mode;
      retry.went_by_call_inlining = gone_by.call_inlining;
      unit.abort(error);
    };
    // No attempt gets through, so the error of the last one is what the caller sees.
    EXPECT_EQ(compile(assemble(VERTEX_PROGRAM)), error);
    return attempts;
  }

  bool enabled(Option option) { return shader_compiler().option_enabled(option); }
};

TEST_F(AttemptTest, TheTargetVetoesOptions) {
  // Host flags are taken up by new_unit, so they have to be set before it.
  request.host_flags = {HostFlag::LOWER_GRADIENT_FETCHES, HostFlag::EXPAND_DOT_PRODUCTS};
  new_unit();
  std::vector<int> in_force;
  for (uint8_t number = 0; number < OPTION_COUNT; ++number) {
    if (enabled(Option{number})) in_force.push_back(number);
  }
  // The complete list in rising order, so a change to any default shows up here.
  EXPECT_EQ(in_force, (std::vector<int>{1,  3,  5,  6,  7,  8,  9,  11, 12, 14, 16, 17,  18,  19,  20, 21,
                                        23, 25, 26, 27, 29, 30, 32, 33, 34, 35, 36, 37,  38,  39,  41, 42,
                                        43, 44, 45, 46, 47, 48, 49, 53, 54, 58, 74, 116, 117, 121, 125}));

  // The feature has to count without another new_unit in between.
  target().features.set(Option::LOWER_GRADIENT_FETCHES);
  EXPECT_TRUE(enabled(Option::LOWER_GRADIENT_FETCHES));
}

TEST_F(AttemptTest, TheHigherHostFlagWinsAndNoneOutlastsItsRequest) {
  target().traits.is_strict_target = true;
  // The first two contradict each other, and the option is expected to stay enabled.
  // IGNORE_STRICTNESS is set against the strict target.
  request.host_flags = {HostFlag::NO_IF_CONVERSION, HostFlag::IF_CONVERSION_MODE_3, HostFlag::IGNORE_STRICTNESS,
                        HostFlag::EXACT_ARITHMETIC};
  new_unit();
  EXPECT_TRUE(enabled(Option::IF_CONVERSION));
  EXPECT_EQ(shader_compiler().settings.compile_mode, CompileMode::NO_CODE_SINKING);
  EXPECT_FALSE(enabled(Option::SIMPLIFIER));
  EXPECT_FALSE(shader_compiler().target_strict_mode());

  // The target stays strict, so strict mode has to come back once the flag that hid it is gone.
  request.host_flags = {};
  new_unit();
  EXPECT_EQ(shader_compiler().settings.compile_mode, CompileMode::DEFAULT);
  EXPECT_TRUE(enabled(Option::SIMPLIFIER));
  EXPECT_TRUE(shader_compiler().target_strict_mode());
}

TEST_F(AttemptTest, RunningOutOfRegistersGivesUpOneThingAtATime) {
  request.host_flags = {HostFlag::FORBID_PRESSURE_MODE};
  // Each line gives up one thing more: first hoisting, then the ban on pressure mode, which turns
  // into force. The unroll limit then drops to 99, one below the loop's product of 100, and
  // inlining goes last.
  Attempts expected = {
      "unroll 512 hoist forbid inline literals",
      "unroll 512 forbid inline literals",
      "unroll 512 force inline literals",
      "unroll 99 force inline literals",
      "unroll 99 force literals",
  };
  EXPECT_EQ(attempts_failing_with(ErrorCode::OUT_OF_REGISTERS, {100}), expected);

  target().flags.set(TargetFlag::SPILLS_REGISTERS);
  // A target that can spill gets one further step, input compaction, after the same five.
  expected.emplace_back("unroll 99 force compact literals");
  EXPECT_EQ(attempts_failing_with(ErrorCode::OUT_OF_REGISTERS, {100}), expected);
}

TEST_F(AttemptTest, OtherErrorsHaveTheirOwnFallbacksOrNone) {
  const std::string first = "unroll 512 hoist inline literals";
  // The first attempt unrolls both loops, so the limit falls to 299 and stops the larger one. It
  // then falls to 39 and stops the other, and with no loop left to restrain, inlining is given up.
  EXPECT_EQ(attempts_failing_with(ErrorCode::PROGRAM_TOO_LONG, {40, 300}),
            (Attempts{first, "unroll 299 hoist inline literals", "unroll 39 hoist inline literals",
                      "unroll 39 hoist literals"}));
  // Giving up constant literals is the single fallback here, and nesting that is too deep has
  // none.
  EXPECT_EQ(attempts_failing_with(ErrorCode::OUT_OF_CONSTANT_REGISTERS), (Attempts{first, "unroll 512 hoist inline"}));
  EXPECT_EQ(attempts_failing_with(ErrorCode::NESTING_TOO_DEEP), Attempts{first});
}

// Such an attempt would run as the one before it did, and fail as it did. It still counts towards the limit.
TEST_F(AttemptTest, AnAttemptThatTheSwitchesGoneByWouldRepeatIsCountedAndNotRun) {
  const std::string first = "unroll 512 hoist inline literals";
  // The limit counts retries, skipped ones included. When inlining alone matters, dropping
  // hoisting and forcing pressure mode use up two retries unrun, so a limit of 3 still reaches the
  // attempt without inlining and a limit of 2 does not.
  const struct {
    SwitchesGoneBy gone_by;
    int attempt_limit;
    Attempts expected;
  } cases[] = {
      {{false, false, false}, 32, {first}},
      {{true, false, false}, 32, {first, "unroll 512 inline literals"}},
      {{false, true, false}, 32, {first, "unroll 512 force inline literals"}},
      {{false, false, true}, 32, {first, "unroll 512 force literals"}},
      {{false, false, true}, 3, {first, "unroll 512 force literals"}},
      {{false, false, true}, 2, {first}},
      {{true, false, true}, 3, {first, "unroll 512 inline literals", "unroll 512 force literals"}},
  };
  for (const auto& row : cases) {
    before_attempt = [&](ShaderCompiler& compiler) { compiler.limits.max_compile_attempts = row.attempt_limit; };
    EXPECT_EQ(attempts_failing_with(ErrorCode::OUT_OF_REGISTERS, {}, row.gone_by), row.expected) << row.attempt_limit;
  }

  // A first retry holds unrolling to the limit, which this one's loop passes.
  before_attempt = nullptr;
  // No switch made a difference, but 600 exceeds 512, so the first retry unrolls less than before
  // and is run. Later ones would change nothing more.
  EXPECT_EQ(attempts_failing_with(ErrorCode::OUT_OF_REGISTERS, {600}, {false, false, false}),
            (Attempts{first, "unroll 512 inline literals"}));
}

TEST_F(AttemptTest, RetriesAreBounded) {
  std::vector<int> loops;
  for (int product = 1; product <= 100; ++product) loops.push_back(product);
  // Each retry sets the limit one below the largest product, 99, then 98 and so on, which alone
  // could go on for a hundred steps. The 33 are the first attempt and 32 retries, the last with a
  // limit of 68.
  EXPECT_EQ(attempts_failing_with(ErrorCode::PROGRAM_TOO_LONG, loops).size(), 33u);
}

TEST_F(AttemptTest, ARetryStartsFromACleanResultAndTarget) {
  std::vector<int> literal_registers;
  // The first attempt leaves marks on both the result and the target and then aborts; the second
  // only takes a register and runs on.
  after_pass = [&](Pass pass, ShaderUnit& unit) {
    if (pass != FAILING_PASS) return;
    // Comes before the early return, so that both attempts record a number.
    literal_registers.push_back(target().allocate_hardware_register(RegisterFile::K));
    if (unit.compiler().retry.attempt > 0) return;
    result_put_float_constant(result, {5, X}, 1, ConstantOwner::PROGRAM);
    result.literal_constants().count = 4;
    mark_float_constant_used(result, 5);
    target().declare_interface_register(unit.kind, {});
    unit.compiler().retry.hoisted = true;  // so that the retry is run
    unit.abort(ErrorCode::OUT_OF_REGISTERS);
  };
  ASSERT_EQ(compile_until(FAILING_PASS, assemble(VERTEX_PROGRAM)), ErrorCode::NONE);

  // The same number twice: the register taken by the first attempt was given back.
  EXPECT_EQ(literal_registers, (std::vector<int>{3, 3}));
  EXPECT_EQ(target().program.outputs.count, 0);
  EXPECT_EQ(result.literal_constants().count, 0u);
  EXPECT_TRUE(result.constants_used.floats.empty());
  EXPECT_EQ(result.constant_vectors.counts[0], 0u);

  // What the caller lent and preset is still there.
  EXPECT_EQ(result.vertex.inputs[7].usage_index, 7);
  // The first attempt put a 1 at X of the first entry. This write fills Y of what is again the
  // first entry, so X must read 0 and not the old value.
  ASSERT_TRUE(result_put_float_constant(result, {6, Y}, 2, ConstantOwner::PROGRAM));
  EXPECT_EQ(result.constant_vectors.entries[0][0].values[X], 0u);
}

TEST_F(AttemptTest, OptionsGatePassesAndAnObserverCanStopEarly) {
  std::vector<Pass> passes;
  after_pass = [&](Pass pass, ShaderUnit&) { passes.push_back(pass); };
  // Compiles up to one pass and tells whether another was seen on the way.
  const auto runs = [&](Pass wanted, Pass last) {
    passes.clear();
    EXPECT_EQ(compile_until(last, assemble(VERTEX_PROGRAM)), ErrorCode::NONE);
    // Holds as long as the enumerators of Pass are declared in the order in which the passes run.
    EXPECT_TRUE(std::is_sorted(passes.begin(), passes.end()));
    return any_of(passes, [&](Pass pass) { return pass == wanted; });
  };

  EXPECT_TRUE(runs(Pass::ASSIGN_CONSTANT_REGISTERS, Pass::EMIT_PROGRAM));
  EXPECT_FALSE(runs(Pass::PROPAGATE_LITERAL_COPIES, Pass::EMIT_PROGRAM));
  // The pass to stop at is itself switched off here, and compilation must still end there, ahead
  // of the later pass.
  EXPECT_FALSE(runs(Pass::ASSIGN_LITERAL_REGISTERS, Pass::PROPAGATE_LITERAL_COPIES));
  enable(Option::LITERAL_COPY_PROPAGATION);
  EXPECT_TRUE(runs(Pass::PROPAGATE_LITERAL_COPIES, Pass::PROPAGATE_LITERAL_COPIES));

  // Skipping allocation leaves out LEAVE_SSA, yet the program is still emitted at the end.
  before_attempt = [](ShaderCompiler& compiler) { compiler.settings.skip_register_allocation = true; };
  EXPECT_FALSE(runs(Pass::LEAVE_SSA, Pass::EMIT_PROGRAM));
  EXPECT_EQ(passes.back(), Pass::EMIT_PROGRAM);
}

}  // namespace
}  // namespace tessu::test
