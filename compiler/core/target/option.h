// The switches of passes and rules. An option is in force only when the compiler has it on and the target's feature
// set allows it: ask ShaderCompiler::option_enabled.
#pragma once

#include <cstdint>

#include "compiler/include/fixed_bit_set.h"

namespace tessu::compiler {

enum class Option : uint8_t {
#define OPTION(name, number, on_by_default) name = (number),
#include "compiler/core/target/options.def"
};

constexpr int OPTION_COUNT = 152;

using OptionSet = FixedBitSet<OPTION_COUNT, Option>;

constexpr OptionSet default_options() {
  OptionSet options;
#define OPTION(name, number, on_by_default) options.set(Option::name, on_by_default);
#include "compiler/core/target/options.def"
  return options;
}

// The options that every target allows.
constexpr OptionSet basic_features() {
  OptionSet features;
  features.set_range(0, static_cast<int>(Option::LOWER_BREAKS_AND_CONTINUES));
  return features;
}

}  // namespace tessu::compiler
