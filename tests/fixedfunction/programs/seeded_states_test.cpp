// The generated programs, with their constants, compute what the reference model computes.
#include <gtest/gtest.h>

#include "tests/fixedfunction/programs/comparison.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/typical_states.h"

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
