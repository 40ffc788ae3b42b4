/*
 * Compiles each specimen on a compiler kept throughout and on a fresh one, so that state left by
 * earlier compiles shows.
 */
#include <gtest/gtest.h>

#include "tests/compiler/determinism/digests/digests.h"

namespace tessu::test {
namespace {

TEST(Determinism, AUsedCompilerEmitsWhatAFreshOneDoes) {
  DigestingCompiler used;
  for (uint64_t seed = 0; seed < 30; ++seed) {
    const Specimen program = specimen(seed);
    EXPECT_EQ(used.compile(program), DigestingCompiler().compile(program)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace tessu::test
