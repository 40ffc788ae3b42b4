// The passes that turn the tokens of a request into microcode, in their order.
#pragma once

#include "compiler/core/context/shader_compiler.h"

namespace tessu::compiler {

enum class Pass : uint8_t {
  BUILD_IR,
  BUILD_SSA,
  SCALARISE,
  NARROW_CHANNELS,
  PROPAGATE_LITERAL_COPIES,
  ELIMINATE_DEAD_CODE,
  ASSIGN_LITERAL_REGISTERS,
  MARK_SPECIAL_OUTPUT_FEEDERS,
  TRACE_COLOUR_OUTPUT_DEPENDENCIES,
  OPTIMISE_CONTROL_FLOW,
  REWRITE_EMIT_COUNTS,
  CLEANUP_CFG,
  NARROW_BEFORE_PACKING,
  ELIMINATE_BEFORE_PACKING,
  PACK_VECTORS,
  LOWER_EXPORTS,
  SCHEDULE,
  INSERT_BARRIER,
  LEAVE_SSA,
  ALLOCATE_REGISTERS,
  ASSIGN_CONSTANT_REGISTERS,
  FINISH_CONTROL_FLOW,
  EMIT_PROGRAM,
};

// Lets a test or a tool steer a compile and watch the unit change. The driver has none.
class PipelineObserver {
 public:
  // The settings and limits have their defaults and the host's flags, and nothing has read them yet.
  virtual void attempt_started(ShaderCompiler& compiler) = 0;
  virtual void pass_finished(Pass pass, ShaderUnit& unit) = 0;

  Pass last_pass = Pass::EMIT_PROGRAM;  // The compile ends after this one, or where it would have run.

 protected:
  ~PipelineObserver() = default;
};

// Readies the target and the opcode table for the program of this attempt, and makes its empty unit.
ShaderUnit& begin_stage(ShaderCompiler& compiler, ShaderKind kind);

void run_pipeline(ShaderUnit& unit, PipelineObserver* observer);

}  // namespace tessu::compiler
