// The driver's fuzzer in small, so that every build meets a hostile runtime.
#include <gtest/gtest.h>

#include "tests/models/hostile/hostile_runtime.h"
#include "tests/models/values/random.h"

namespace tessu::test {
namespace {

TEST(HostileRuntime, LeavesNothingBehind) {
  use_small_screen();
  const host::Driver driver;
  for (uint64_t seed = 0; seed < 8; ++seed) {
    Random random(seed);
    uint8_t script[1024];
    for (uint8_t& byte : script) byte = static_cast<uint8_t>(random.bits());
    ASSERT_EQ(check_callbacks(driver, script, sizeof script), "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace tessu::test
