/*
 * Lets the environment overrule a random test's seeds and builds the command that repeats one case
 * through the same variables.
 */
#include "tests/models/execution/seeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace tessu::test {
namespace {

uint64_t setting(const char* name, uint64_t usual) {
  const char* text = std::getenv(name);
  // Base 0 also takes hexadecimal and octal: 0x10 is 16. Text without a number gives 0, not the
  // usual value.
  return text ? std::strtoull(text, nullptr, 0) : usual;
}

}  // namespace

Seeds::Seeds(uint64_t usual_first, int usual_count)
    : first(setting("TESSU_SEED", usual_first)), count(static_cast<int>(setting("TESSU_COUNT", usual_count))) {}

// Call it from a running test; outside one there is no current test info.
std::string command_to_repeat(uint64_t seed) {
  const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
  return "TESSU_SEED=" + std::to_string(seed) + " TESSU_COUNT=1 " + program_invocation_name +
         " --gtest_filter=" + test.test_suite_name() + "." + test.name() + "\n";
}

}  // namespace tessu::test
