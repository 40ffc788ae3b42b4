/*
 * Holds one compiler handle for the programs generated from a state. Construction first tells each
 * request which constant registers its program leaves free, then opens the compiler on the
 * counting host. Compiling hands over the tokens and fills that kind's own result.
 */
#include "tests/models/state_compiler/state_compiler.h"

#include "fixedfunction/client/compiler_wrapper.h"
#include "fixedfunction/client/gpu_binding.h"

namespace tessu::test {

StateCompiler::StateCompiler(const StateDescription& state) : programs_(state) {
  pixel_.request.free_float_constants = fft::free_constant_registers(
      ShaderKind::PIXEL, programs_.pixel.constants.size(), fft::supported_constant_registers(PwShaderType::PIXEL));
  vertex_.request.free_float_constants = fft::free_constant_registers(
      ShaderKind::VERTEX, programs_.vertex.constants.size(), fft::supported_constant_registers(PwShaderType::VERTEX));

  const CompilerHostRecord record = host.record();
  handle_ = compiler_create(&record, &record, COMPILER_INTERFACE_VERSION);
}

// The body runs before the members are destroyed, so the host still exists while the compiler
// shuts down.
StateCompiler::~StateCompiler() { compiler_destroy(handle_); }

CompileStatus StateCompiler::compile(ShaderKind kind) {
  if (kind == ShaderKind::PIXEL) {
    pixel_.set_program(programs_.pixel.tokens);
    return compiler_compile(handle_, pixel_.request, pixel_.result);
  }
  vertex_.set_program(programs_.vertex.tokens);
  vertex_.link_to(pixel_.result);
  return compiler_compile(handle_, vertex_.request, vertex_.result);
}

}  // namespace tessu::test
