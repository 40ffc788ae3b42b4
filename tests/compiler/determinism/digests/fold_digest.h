// Boils down what the compiler's constant folding makes of values chosen for the edges of its rules, so that two
// builds that fold alike print the same number.
#pragma once

#include <cstdint>

namespace tessu::test {

// Of every opcode's folds over those values. Every NaN that arithmetic makes counts as one value.
uint64_t digest_of_folds();

}  // namespace tessu::test
