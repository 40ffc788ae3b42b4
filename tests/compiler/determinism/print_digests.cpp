// A line for each specimen: its seed, the digest of its tokens and the digest of what they compile to; and one for
// what the constant folding makes of its edge cases.
#include <iostream>

#include "tests/compiler/determinism/digests/digests.h"
#include "tests/compiler/determinism/digests/fold_digest.h"

int main() {
  using namespace tessu::test;
  constexpr uint64_t SPECIMENS = 600;
  DigestingCompiler compiler;
  for (uint64_t seed = 0; seed < SPECIMENS; ++seed) {
    const Specimen program = specimen(seed);
    std::cout << std::dec << seed << std::hex << ' ' << digest_of(program.tokens) << ' ' << compiler.compile(program)
              << '\n';
  }
  std::cout << "folds " << digest_of_folds() << '\n';
}
