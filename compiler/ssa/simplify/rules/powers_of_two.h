// The two questions about bits that turn multiplications and divisions into shifts.
#pragma once

#include <cstdint>

namespace tessu::compiler {

constexpr bool is_power_of_two(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Of anything but zero.
constexpr int trailing_zeros(uint32_t n) { return __builtin_ctz(n); }

}  // namespace tessu::compiler
