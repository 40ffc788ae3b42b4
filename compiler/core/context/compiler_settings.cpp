/*
 * Translates the host's flags into compiler options and a compile mode. A constant table says what
 * each flag turns on, turns off or selects, and one loop applies the rows whose flag is set on top
 * of the current settings. A new flag thus needs a row, not code, but its place in the table
 * matters.
 */
#include "compiler/core/context/compiler_settings.h"

#include <optional>

namespace tessu::compiler {
namespace {

// Members that a row leaves out are empty and change nothing. An empty mode keeps the one that is
// already set, which differs from naming DEFAULT.
struct HostFlagEffect {
  HostFlag flag;
  OptionSet turns_on;
  OptionSet turns_off;
  std::optional<CompileMode> mode;
};

// In the order of the flags, so that the higher one wins.
constexpr HostFlagEffect HOST_FLAG_EFFECTS[] = {
    {HostFlag::LOWER_GRADIENT_FETCHES, {Option::LOWER_GRADIENT_FETCHES}},
    {HostFlag::CUBE_GRADIENTS, {Option::CUBE_GRADIENTS}},
    {HostFlag::NO_INTERFACE_PACKING, {}, {Option::INTERFACE_PACKING}},
    {HostFlag::NO_PARTIAL_INTERFACE_MERGING, {}, {Option::PARTIAL_INTERFACE_MERGING}},
    {HostFlag::KEEP_INPUT_DECLARATIONS, {Option::KEEP_INPUT_DECLARATIONS}},
    {HostFlag::SPILLING, {Option::SPILLING}},
    {HostFlag::NO_IF_CONVERSION, {}, {Option::IF_CONVERSION}, CompileMode::MODE_0},
    {HostFlag::IF_CONVERSION_MODE_0, {Option::IF_CONVERSION}, {}, CompileMode::MODE_0},
    {HostFlag::IF_CONVERSION_MODE_1, {Option::IF_CONVERSION}, {}, CompileMode::DEFAULT},
    {HostFlag::IF_CONVERSION_MODE_2, {Option::IF_CONVERSION}, {}, CompileMode::MODE_2},
    {HostFlag::IF_CONVERSION_MODE_3, {Option::IF_CONVERSION}, {}, CompileMode::NO_CODE_SINKING},
    {HostFlag::CLAMP_LOW_CONSTANTS, {}, {Option::UNCLAMPED_LOW_CONSTANTS}},
    {HostFlag::NO_OFFSET_MULTIPLY_EXPANSION, {}, {Option::EXPAND_MULTIPLY_OF_OFFSET}},
    {HostFlag::NO_REASSOCIATION, {}, {Option::REASSOCIATION, Option::SLOT_SPLITTING}},
    {HostFlag::EXACT_ARITHMETIC,
     {},
     {Option::SIMPLIFIER, Option::SCALE_ARITHMETIC, Option::OUTPUT_SCALE_PROPAGATION, Option::PARTIAL_WRITE_MERGING,
      Option::SLOT_SPLITTING, Option::FUSE_ADD_INTO_DOT, Option::LITERAL_CHAIN_REASSOCIATION}},
    {HostFlag::ORDER_EXPORTS, {Option::ORDER_EXPORTS}},
    {HostFlag::ALLOCATE_INTEGER_CONSTANTS, {Option::ALLOCATE_INTEGER_CONSTANTS}},
    {HostFlag::FORCE_PRESSURE_MODE, {Option::FORCE_PRESSURE_MODE}},
    {HostFlag::FORBID_PRESSURE_MODE, {Option::FORBID_PRESSURE_MODE}},
    {HostFlag::KEEP_INSTRUCTION_ORDER, {}, {Option::INSTRUCTION_REORDERING}},
    {HostFlag::NO_SCHEDULER_REGISTERS, {}, {Option::SCHEDULER_REGISTERS}},
    {HostFlag::SCALAR_CHANNELS, {Option::SCALAR_CHANNELS}},
    {HostFlag::NO_CHANNEL_SPLITTING, {}, {Option::CHANNEL_SPLITTING}},
    {HostFlag::BLOCK_REORDERING, {Option::BLOCK_REORDERING}},
    {HostFlag::EXPAND_DOT_PRODUCTS, {Option::EXPAND_DOT_PRODUCTS}},
    {HostFlag::NO_CALL_INLINING, {}, {Option::CALL_INLINING}},
    {HostFlag::ZERO_FETCH_OFFSET, {Option::ZERO_FETCH_OFFSET}},
    {HostFlag::IGNORE_STRICTNESS, {Option::IGNORE_STRICTNESS}},
    {HostFlag::NO_FIRST_BLOCK_HOISTING, {Option::NO_FIRST_BLOCK_HOISTING}},
    {HostFlag::DERIVE_THREAD_IDS, {Option::DERIVE_THREAD_IDS}},
    {HostFlag::DIRECT_THREAD_IDS, {Option::DIRECT_THREAD_IDS}},
    {HostFlag::LOW_CONSTANT_WINDOW, {Option::LOW_CONSTANT_WINDOW}},
};

}  // namespace

// With NO_IF_CONVERSION and IF_CONVERSION_MODE_2 both set, the first row turns the option off and
// selects MODE_0, then the later row turns it on again and selects MODE_2. The effects add up over
// calls, so the settings should hold their defaults beforehand.
void CompilerSettings::apply_host_flags(const HostFlags& flags) {
  for (const HostFlagEffect& effect : HOST_FLAG_EFFECTS) {
    // A flag that is not set does not mean the opposite: without SPILLING, that option keeps its
    // present value.
    if (!flags.test(effect.flag)) continue;
    options.set_all(effect.turns_on);
    // Comes second, so an option that one row named in both sets would end up off.
    options.set_all(effect.turns_off, false);
    compile_mode = effect.mode.value_or(compile_mode);
  }
}

}  // namespace tessu::compiler
