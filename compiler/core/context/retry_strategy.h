// What the compiler gives up, one thing at a time, when a program does not fit the hardware. The switches outlast an
// attempt, so each retry is more modest than the one before it.
//
// An attempt is a function of the tokens and the switches alone. The passes note where the last attempt went by a
// switch that a later rung turns; a rung that turns only switches that the last attempt never went by would repeat
// it, so its answer is known: that attempt is counted, and not run.
#pragma once

#include "compiler/core/support/fatal.h"

namespace tessu::compiler {

class ShaderCompiler;

struct RetryStrategy {
  // The switches of a first attempt, as the options in force set them.
  static RetryStrategy initial(const ShaderCompiler& compiler);

  // Gives up the next thing that could cure the error, and answers whether another attempt is worth making.
  bool retry_after_error(ErrorCode error, const ShaderCompiler& compiler);

  int attempt = 0;
  bool hoisting = false;
  bool force_pressure_mode = false;  // The scheduler saves registers rather than cycles.
  bool forbid_pressure_mode = false;
  bool call_inlining = false;
  bool input_compaction = false;  // Also lets the front end reserve more registers than the hardware has.
  bool spare_retry_spent = true;
  bool array_relocation = false;
  bool constant_literals = true;   // Folding may make new literals.
  int unroll_limit = 0;            // After the first attempt, a loop whose trips x body exceed this stays a loop.
  int largest_unroll_product = 0;  // The largest trips x body that this attempt has unrolled.

  // Where this attempt went by a switch: each is true once an answer would have differed with the switch turned.
  bool hoisted = false;                // Hoisting moved an instruction.
  bool went_by_pressure_mode = false;  // A block that saved cycles made a choice that pressure mode would not.
  bool went_by_call_inlining = false;  // The reader inlined a call or ended the main program, or unrolling asked.

 private:
  bool give_up_something(ErrorCode error, bool target_spills);
  bool save_registers(bool target_spills);
  bool shorten_program();
  bool would_repeat(const RetryStrategy& last) const;
};

}  // namespace tessu::compiler
