/*
 * Prepares an attempt and takes its unit through the passes, from tokens to emitted microcode.
 * begin_stage selects the target, builds the opcode table and makes the empty unit; run_pipeline
 * then hands that one unit to each pass, which changes it in place. Options decide whether some
 * passes run, and an observer can end the sequence early. Scratch memory is shared by the passes
 * and released at set points between them, so nothing kept there may be needed beyond the next
 * release.
 */
#include "compiler/core/pipeline/pipeline.h"

#include <initializer_list>

#include "compiler/backend/emit/emit_program.h"
#include "compiler/backend/exports/alpha_dependencies.h"
#include "compiler/backend/exports/emit_counts.h"
#include "compiler/backend/exports/lower_exports.h"
#include "compiler/backend/regalloc/allocate_registers.h"
#include "compiler/backend/schedule/schedule_pass.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/registers/constant_registers.h"
#include "compiler/frontend/build_ir.h"
#include "compiler/frontend/completion/barrier.h"
#include "compiler/opt/flow/cleanup.h"
#include "compiler/opt/flow/control_flow.h"
#include "compiler/opt/literal_copies.h"
#include "compiler/opt/liveness/dead_code.h"
#include "compiler/opt/liveness/narrow_channels.h"
#include "compiler/opt/liveness/scalarise.h"
#include "compiler/opt/liveness/special_outputs.h"
#include "compiler/opt/packing/pack_vectors.h"
#include "compiler/ssa/build_ssa.h"
#include "compiler/ssa/leave_ssa.h"

namespace tessu::compiler {
namespace {

// Runs steps on the unit until the observer has seen enough.
class Pipeline {
 public:
  Pipeline(ShaderUnit& unit, PipelineObserver* observer) : unit_(unit), observer_(observer) {}

  // Passes must come in rising order of their Pass values, because stopping rests on comparing
  // them.
  void run(Pass pass, void (*body)(ShaderUnit&)) {
    // Also catches a last pass that an option left out: with NARROW_CHANNELS as the last pass and
    // narrowing off, PROPAGATE_LITERAL_COPIES is the next to arrive, compares greater and stops
    // the run.
    stopped_ = observer_ && pass > observer_->last_pass;
    if (stopped_) return;
    body(unit_);
    if (!observer_) return;
    observer_->pass_finished(pass, unit_);
    stopped_ = pass == observer_->last_pass;
  }

  // After a stop the scratch memory stays, so whatever the last pass left there can still be read
  // once run_pipeline returns.
  void release_scratch() {
    if (!stopped_) unit_.scratch().release();
  }

 private:
  ShaderUnit& unit_;
  PipelineObserver* observer_;
  bool stopped_ = false;
};

// Runs even when register allocation was skipped, so the target's after_allocation_hook can meet a
// unit without allocated registers.
void call_target_cfg_hook(ShaderUnit& unit) {
  unit.target().finish_control_flow(unit);
  unit.target().after_allocation_hook(unit);
}

}  // namespace

ShaderUnit& begin_stage(ShaderCompiler& compiler, ShaderKind kind) {
  // Set on each attempt, after attempt_started has had its chance to change the options.
  for (Arena* arena : {&compiler.unit_arena, &compiler.scratch_arena}) {
    arena->zero_on_free = compiler.settings.options.test(Option::ARENA_ZERO_ON_FREE);
  }

  TargetDescription& target = compiler.target();
  target.select_target_for_shader_type(kind);
  // Only the first attempt enters here; a later one keeps the strategy as retry_after_error left
  // it. The target is already selected for the shader kind when the initial strategy is worked
  // out.
  if (compiler.retry.attempt == 0) {
    compiler.retry = RetryStrategy::initial(compiler);
    target.begin_compile();
  }
  target.reset_target_for_shader();
  // The capability table and opcode forms come from the target, so this must follow its selection
  // and reset.
  compiler.opcodes.build(target.capability_table(), target.opcode_forms());

  compiler.unit = &compiler.unit_arena.make<ShaderUnit>(compiler, kind);
  return *compiler.unit;
}

// There is no early return on a stop: the remaining steps are still walked through, and run turns
// each of them away.
void run_pipeline(ShaderUnit& unit, PipelineObserver* observer) {
  Pipeline pipeline(unit, observer);
  const auto enabled = [&](Option option) { return unit.option_enabled(option); };

  // From tokens to values.
  pipeline.run(Pass::BUILD_IR, build_ir);
  pipeline.release_scratch();

  pipeline.run(Pass::BUILD_SSA, build_ssa);
  pipeline.release_scratch();

  // Keep only what the outputs need.
  if (enabled(Option::CHANNEL_NARROWING)) {
    pipeline.run(Pass::SCALARISE, scalarise);
    pipeline.run(Pass::NARROW_CHANNELS, narrow_channels);
  }
  if (enabled(Option::LITERAL_COPY_PROPAGATION)) pipeline.run(Pass::PROPAGATE_LITERAL_COPIES, propagate_literal_copies);
  if (enabled(Option::DEAD_CODE_ELIMINATION)) pipeline.run(Pass::ELIMINATE_DEAD_CODE, eliminate_dead_code);
  pipeline.run(Pass::ASSIGN_LITERAL_REGISTERS, assign_literal_registers);
  if (processes_vertices(unit.kind)) pipeline.run(Pass::MARK_SPECIAL_OUTPUT_FEEDERS, mark_special_output_feeders);

  pipeline.run(Pass::TRACE_COLOUR_OUTPUT_DEPENDENCIES, trace_colour_output_dependencies);
  pipeline.release_scratch();

  // Compute it with less.
  if (enabled(Option::CONTROL_FLOW_OPTIMISATION)) pipeline.run(Pass::OPTIMISE_CONTROL_FLOW, optimise_control_flow);
  pipeline.run(Pass::REWRITE_EMIT_COUNTS, finish_kind2_output_rewrite);

  if (enabled(Option::CFG_CLEANUP)) pipeline.run(Pass::CLEANUP_CFG, cleanup_cfg);
  pipeline.release_scratch();
  if (enabled(Option::VECTOR_PACKING)) {
    // Needs a Pass value of its own: were NARROW_CHANNELS used again and also the observer's last
    // pass, the comparison in run would let it through and change the unit after the stop. It
    // depends on VECTOR_PACKING alone, not on CHANNEL_NARROWING.
    pipeline.run(Pass::NARROW_BEFORE_PACKING, narrow_channels);
    if (enabled(Option::DEAD_CODE_ELIMINATION)) pipeline.run(Pass::ELIMINATE_BEFORE_PACKING, eliminate_dead_code);
    pipeline.run(Pass::PACK_VECTORS, pack_vectors);
  }

  // Fit it to the machine.
  pipeline.run(Pass::LOWER_EXPORTS, lower_exports);
  pipeline.release_scratch();

  pipeline.run(Pass::SCHEDULE, schedule_pass);

  pipeline.run(Pass::INSERT_BARRIER, insert_barrier_block);
  pipeline.release_scratch();

  // With allocation skipped the unit also never goes through leave_ssa, yet the passes below still
  // run on it.
  if (!unit.compiler().settings.skip_register_allocation) {
    pipeline.run(Pass::LEAVE_SSA, leave_ssa);
    pipeline.release_scratch();
    pipeline.run(Pass::ALLOCATE_REGISTERS, allocate_registers);
    pipeline.release_scratch();
  }
  pipeline.run(Pass::ASSIGN_CONSTANT_REGISTERS, assign_constant_registers);
  pipeline.run(Pass::FINISH_CONTROL_FLOW, call_target_cfg_hook);

  pipeline.run(Pass::EMIT_PROGRAM, emit_program);
}

}  // namespace tessu::compiler
