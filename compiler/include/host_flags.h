// The switches with which a request departs from the compiler's default options. A target may still veto what a flag
// turns on. Where two flags disagree, the higher wins.
#pragma once

#include <cstdint>

#include "compiler/include/fixed_bit_set.h"

namespace tessu {

// The flags that are missing here do nothing, or switch an option that no pass of this compiler reads.
enum class HostFlag : uint8_t {
  LOWER_GRADIENT_FETCHES = 6,
  CUBE_GRADIENTS = 8,
  NO_INTERFACE_PACKING = 9,
  NO_PARTIAL_INTERFACE_MERGING = 11,
  KEEP_INPUT_DECLARATIONS = 12,
  SPILLING = 15,
  NO_IF_CONVERSION = 16,
  IF_CONVERSION_MODE_0 = 17,
  IF_CONVERSION_MODE_1 = 18,
  IF_CONVERSION_MODE_2 = 19,
  IF_CONVERSION_MODE_3 = 20,
  CLAMP_LOW_CONSTANTS = 22,
  NO_OFFSET_MULTIPLY_EXPANSION = 23,
  NO_REASSOCIATION = 24,
  EXACT_ARITHMETIC = 25,
  ORDER_EXPORTS = 28,
  ALLOCATE_INTEGER_CONSTANTS = 31,
  FORCE_PRESSURE_MODE = 34,
  FORBID_PRESSURE_MODE = 35,
  KEEP_INSTRUCTION_ORDER = 36,
  NO_SCHEDULER_REGISTERS = 37,
  SCALAR_CHANNELS = 38,
  NO_CHANNEL_SPLITTING = 39,
  BLOCK_REORDERING = 40,
  EXPAND_DOT_PRODUCTS = 41,
  NO_CALL_INLINING = 42,
  ZERO_FETCH_OFFSET = 47,
  IGNORE_STRICTNESS = 48,
  NO_FIRST_BLOCK_HOISTING = 49,
  DERIVE_THREAD_IDS = 50,
  DIRECT_THREAD_IDS = 51,
  LOW_CONSTANT_WINDOW = 57,
};

constexpr int HOST_FLAG_COUNT = 58;

using HostFlags = FixedBitSet<HOST_FLAG_COUNT, HostFlag>;

}  // namespace tessu
