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
  // An attempt that would repeat the last one fails as it did, unrolls what it did and goes by the same switches.
  const RetryStrategy last = *this;
  do {
    if (attempt >= compiler.limits.max_compile_attempts) return false;
    if (!give_up_something(error, compiler.target().has(TargetFlag::SPILLS_REGISTERS))) return false;
    ++attempt;
  } while (would_repeat(last));

  largest_unroll_product = 0;
  hoisted = went_by_pressure_mode = went_by_call_inlining = false;
  return true;
}

bool RetryStrategy::give_up_something(ErrorCode error, bool target_spills) {
  return (error == ErrorCode::OUT_OF_REGISTERS && save_registers(target_spills)) ||
         (error == ErrorCode::PROGRAM_TOO_LONG && shorten_program()) ||
         (error == ErrorCode::OUT_OF_CONSTANT_REGISTERS && turn_off(constant_literals));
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

// Hoisting, the scheduler's choice of mode, the reader and unrolling are the only readers of the switches that a rung
// may turn while the last attempt goes on being repeated; nothing reads the spare retry. A first retry also holds the
// loops that it unrolls to the unroll limit.
bool RetryStrategy::would_repeat(const RetryStrategy& last) const {
  const bool same_pressure_mode =
      force_pressure_mode == last.force_pressure_mode && forbid_pressure_mode == last.forbid_pressure_mode;
  const bool pressure_mode_as_chosen = force_pressure_mode && !forbid_pressure_mode && !last.went_by_pressure_mode;
  const bool unrolls_as_before = last.attempt > 0 || last.largest_unroll_product <= unroll_limit;
  return (hoisting == last.hoisting || (!hoisting && !last.hoisted)) &&
         (same_pressure_mode || pressure_mode_as_chosen) &&
         (call_inlining == last.call_inlining || (!call_inlining && !last.went_by_call_inlining)) &&
         unrolls_as_before && unroll_limit == last.unroll_limit && input_compaction == last.input_compaction &&
         array_relocation == last.array_relocation && constant_literals == last.constant_literals;
}

}  // namespace tessu::compiler
