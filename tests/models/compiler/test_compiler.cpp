/*
 * Drives the compiler for a test, either as a bare unit to build by hand or as a whole compile
 * that may stop after a chosen pass. Both ways go through attempt_started, which lays the test's
 * options over the target and the settings before before_attempt runs. The object passes itself to
 * compile_shader as the observer, and that is how after_pass gets called.
 */
#include "tests/models/compiler/test_compiler.h"

#include <iterator>
#include <stdexcept>

#include "compiler/core/pipeline/compile_shader.h"

namespace tessu::test {

using namespace compiler;

const char* pass_name(Pass pass) {
  // Indexed by pass number, so the order must follow the Pass enum. The assertion below catches a
  // wrong count but not two names that are swapped.
  static constexpr const char* NAMES[] = {
      "build_ir",
      "build_ssa",
      "scalarise",
      "narrow_channels",
      "propagate_literal_copies",
      "eliminate_dead_code",
      "assign_literal_registers",
      "mark_special_output_feeders",
      "trace_colour_output_dependencies",
      "optimise_control_flow",
      "rewrite_emit_counts",
      "cleanup_cfg",
      "narrow_channels before packing",
      "eliminate_dead_code before packing",
      "pack_vectors",
      "lower_exports",
      "schedule_pass",
      "insert_barrier_block",
      "leave_ssa",
      "allocate_registers",
      "assign_constant_registers",
      "finish_control_flow",
      "emit_program",
  };
  static_assert(std::size(NAMES) == number_of(Pass::EMIT_PROGRAM) + 1);
  return NAMES[number_of(pass)];
}

void TestCompiler::enable(Option option) {
  enabled_.set(option);
  // Without this, an earlier disable would still win, since apply_options applies the disabled set
  // last.
  disabled_.clear(option);
  apply_options();
}

void TestCompiler::disable(Option option) {
  disabled_.set(option);
  apply_options();
}

void TestCompiler::apply_options() {
  target_->features.set_all(enabled_);
  compiler_.settings.options.set_all(enabled_);
  compiler_.settings.options.set_all(disabled_, false);
}

ShaderUnit& TestCompiler::new_unit(ShaderKind kind) {
  compiler_.retry = {};
  compiler_.begin_attempt(request, result, kind);
  // compile_shader is not involved here, so the hook is called by hand, after the attempt has
  // begun and before the stage does.
  attempt_started(compiler_);
  if (run([&] { begin_stage(compiler_, kind); }) != ErrorCode::NONE) {
    throw std::logic_error("no unit of this kind: see TestTarget::accepts_every_stage");
  }
  return unit();
}

ErrorCode TestCompiler::compile(std::vector<uint32_t> tokens) {
  return compile_until(Pass::EMIT_PROGRAM, std::move(tokens));
}

ErrorCode TestCompiler::compile_until(Pass last, std::vector<uint32_t> tokens) {
  // Set on every compile, so that a limit from an earlier compile_until does not carry over.
  last_pass = last;
  set_program(std::move(tokens));
  return compile_shader(compiler_, request, result, this);
}

void TestCompiler::attempt_started(ShaderCompiler& compiler) {
  // Options go first, so that before_attempt has the last word on the settings.
  apply_options();
  if (before_attempt) before_attempt(compiler);
}

void TestCompiler::pass_finished(Pass pass, ShaderUnit& unit) {
  if (after_pass) after_pass(pass, unit);
}

}  // namespace tessu::test
