// The simplifier keeps the values of whole programs, as the Velkor target runs it and with all that the target vetoes.
#include <gtest/gtest.h>

#include "tests/models/ir/checked_compiler.h"

namespace tessu::test {
namespace {

using namespace compiler;

class SimplifiedPrograms : public testing::Test, public CheckedCompiler {
 protected:
  void expect_values_kept(uint64_t first_seed) {
    ProgramKnobs knobs;
    knobs.features = ALL_FEATURES;
    EXPECT_EQ(check_random(first_seed, 20, knobs, Pass::BUILD_SSA), "");
  }
};

TEST_F(SimplifiedPrograms, WithTheDefaults) { expect_values_kept(1000); }

TEST_F(SimplifiedPrograms, WithChannelSplittingAndOutputScales) {
  enable(Option::CHANNEL_SPLITTING);
  enable(Option::SWIZZLED_MATCHES);
  target().limits.literal_range_low = -3;
  target().limits.literal_range_high = 3;
  expect_values_kept(2000);
}

TEST_F(SimplifiedPrograms, WithExpansionsAndBothArmsKept) {
  enable(Option::SEPARATE_W_CHANNEL);
  enable(Option::EXPAND_DOT_PRODUCTS);
  disable(Option::DEAD_ARM_REMOVAL);
  expect_values_kept(3000);
}

TEST_F(SimplifiedPrograms, WithEncodableConstants) {
  enable(Option::ENCODABLE_SUBSTITUTION);
  enable(Option::ENCODED_CONSTANTS);
  target().answers.encodable_constants = {0.0f, 0.5f, 1.0f, 2.0f};
  expect_values_kept(4000);
}

}  // namespace
}  // namespace tessu::test
