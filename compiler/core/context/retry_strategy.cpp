#include "compiler/core/context/retry_strategy.h"

#include <utility>

#include "compiler/core/context/shader_compiler.h"

namespace tessu::compiler {
namespace {

// Both answer whether that changed anything.
bool turn_on(bool& setting) { return !std::exchange(setting, true); }
bool turn_off(bool& setting) { return std::exchange(setting, false); }

}  // namespace

RetryStrategy RetryStrategy::initial(const ShaderCompiler& compiler) {
  RetryStrategy strategy;
  strategy.hoisting = compiler.option_enabled(Option::HOISTING);
  strategy.force_pressure_mode = compiler.option_enabled(Option::FORCE_PRESSURE_MODE);
  strategy.forbid_pressure_mode = compiler.option_enabled(Option::FORBID_PRESSURE_MODE);
  strategy.call_inlining = compiler.option_enabled(Option::CALL_INLINING);
  strategy.input_compaction = compiler.option_enabled(Option::INPUT_COMPACTION);
  strategy.spare_retry_spent = !compiler.option_enabled(Option::SPARE_RETRY);
  strategy.array_relocation = compiler.option_enabled(Option::ARRAY_RELOCATION);
  strategy.unroll_limit = compiler.target().limits.unroll_budget;
  return strategy;
}

bool RetryStrategy::retry_after_error(ErrorCode error, const ShaderCompiler& compiler) {
  if (attempt >= compiler.limits.max_compile_attempts) return false;

  const bool gave_something_up =
      (error == ErrorCode::OUT_OF_REGISTERS && save_registers(compiler.target().has(TargetFlag::SPILLS_REGISTERS))) ||
      (error == ErrorCode::PROGRAM_TOO_LONG && shorten_program()) ||
      (error == ErrorCode::OUT_OF_CONSTANT_REGISTERS && turn_off(constant_literals));
  if (!gave_something_up) return false;

  ++attempt;
  largest_unroll_product = 0;
  return true;
}

bool RetryStrategy::save_registers(bool target_spills) {
  if (turn_off(hoisting)) return true;
  if (turn_on(force_pressure_mode)) {
    forbid_pressure_mode = false;
    return true;
  }
  if (shorten_program()) return true;
  return target_spills && (turn_on(input_compaction) || turn_on(spare_retry_spent));
}

bool RetryStrategy::shorten_program() {
  if (largest_unroll_product == 0) return turn_off(call_inlining);
  unroll_limit = largest_unroll_product - 1;
  return true;
}

}  // namespace tessu::compiler
