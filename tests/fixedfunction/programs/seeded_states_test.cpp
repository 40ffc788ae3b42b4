// The generated programs, with their constants, compute what the reference model computes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "tests/fixedfunction/programs/comparison.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/typical_states.h"
#include "tests/models/tokens/printer.h"
#include "tests/models/tokens/program.h"

namespace tessu::test {
namespace {

constexpr int SEED_COUNT = 10;
constexpr int STATES_PER_SEED = 100;

// The parameter is the seed, so --gtest_filter with the name of a failed case repeats it.
class SeededStates : public testing::TestWithParam<int> {};

TEST_P(SeededStates, MatchTheModel) {
  Random random(GetParam());
  for (int count = 0; count < STATES_PER_SEED; ++count) {
    const StateDescription description = random_state(random);
    ASSERT_TRUE(matches_model(description, random)) << "state " << count << " of seed " << GetParam();
  }
}

INSTANTIATE_TEST_SUITE_P(Seed, SeededStates, testing::Range(0, SEED_COUNT));

// These read lane w of a source, and another reader might take x: each is given its value in every lane.
TEST(SingleValuedOperations, AreGivenTheirValueInEveryLane) {
  constexpr il::Opcode SINGLE_VALUED[] = {il::Opcode::EXP, il::Opcode::EXP2, il::Opcode::POWER, il::Opcode::RECIPROCAL,
                                          il::Opcode::RECIPROCAL_SQRT};
  const auto is_single_valued = [&](il::Opcode opcode) {
    return std::find(std::begin(SINGLE_VALUED), std::end(SINGLE_VALUED), opcode) != std::end(SINGLE_VALUED);
  };
  Random random(0);
  for (int count = 0; count < STATES_PER_SEED; ++count) {
    const GeneratedPrograms programs(random_state(random));
    for (const Tokens* tokens : {&programs.vertex.tokens, &programs.pixel.tokens, &programs.position_only}) {
      const std::optional<Program> program = decode_program(*tokens);
      ASSERT_TRUE(program);
      for (const Instruction& instruction : program->instructions) {
        if (!is_single_valued(instruction.opcode)) continue;
        for (const Operand& source : instruction.sources) {
          const il::Selectors selectors = source.source_modifier().selectors;
          ASSERT_EQ(selectors, il::replicate(selectors[0])) << print_tokens(*tokens);
        }
      }
    }
  }
}

TEST(TypicalStates, MatchTheModel) {
  Random random(0);
  for (const auto& [name, description] : typical_states()) EXPECT_TRUE(matches_model(description, random)) << name;
}

// What analysing the stages leaves in the state is all that one draw hands to the next.
TEST(StateHistory, LeavesNoTraceInThePrograms) {
  Random random(0);
  PipelineState before;
  for (int count = 0; count < 2 * STATES_PER_SEED; ++count) {
    const StateDescription description = random_state(random);
    PipelineState state = pipeline_state_of(description);
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) state.stages[stage].usage = before.stages[stage].usage;

    const GeneratedPrograms fresh(description);
    const GeneratedPrograms used(state);
    ASSERT_EQ(used.vertex.tokens, fresh.vertex.tokens) << to_string(description);
    ASSERT_EQ(used.pixel.tokens, fresh.pixel.tokens) << to_string(description);
    before = used.state;
  }
}

}  // namespace
}  // namespace tessu::test
