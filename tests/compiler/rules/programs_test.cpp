// The rules that the Velkor target vetoes, together with the combiner, on random programs.
#include <gtest/gtest.h>

#include "tests/compiler/rules/formula_unit.h"
#include "tests/models/execution/seeds.h"

namespace tessu::test {
namespace {

TEST(AllRules, KeepTheValuesOfRandomPrograms) {
  FormulaUnit test;
  test.enable_all_rules();
  ProgramKnobs knobs;
  knobs.features = ALL_FEATURES;
  const Seeds seeds{0, 16};
  const std::string complaint = test.check_random(seeds.first, seeds.count, knobs);
  EXPECT_TRUE(complaint.empty()) << complaint;
}

}  // namespace
}  // namespace tessu::test
