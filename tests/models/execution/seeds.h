// The seeds of a random test. TESSU_SEED and TESSU_COUNT in the environment overrule the test's own first seed and
// count, to repeat one case or to soak:
//
//   TESSU_SEED=1000 TESSU_COUNT=50000 end_to_end_tests
#pragma once

#include <cstdint>
#include <string>

namespace tessu::test {

struct Seeds {
  Seeds(uint64_t usual_first, int usual_count);

  uint64_t end() const { return first + count; }

  uint64_t first;
  int count;
};

// The command that runs the current test on that seed alone.
std::string command_to_repeat(uint64_t seed);

}  // namespace tessu::test
