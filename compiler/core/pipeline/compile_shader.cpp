/*
 * Runs one compile as a loop of attempts over the same tokens. Each attempt takes the shader kind
 * from the version token, then builds a unit and runs the passes under run_recoverably, whose
 * error code goes to the retry strategy. That strategy lives in the compiler and so carries over
 * from one attempt to the next.
 */
#include "compiler/core/pipeline/compile_shader.h"

#include "compiler/include/il/tokens.h"

namespace tessu::compiler {
namespace {

constexpr uint32_t VERSION_POSITION = 1;  // Behind the language token.

ShaderKind shader_kind_of(const CompileRequest& request) {
  return ShaderKind{number_of(il::VersionToken::decode(request.tokens[VERSION_POSITION]).type)};
}

ErrorCode run_attempt(ShaderCompiler& compiler, const CompileRequest& request, CompileResult& result,
                      PipelineObserver* observer) {
  const ShaderKind kind = shader_kind_of(request);
  compiler.begin_attempt(request, result, kind);
  return compiler.run_recoverably([&] {
    if (observer) observer->attempt_started(compiler);
    run_pipeline(begin_stage(compiler, kind), observer);
  });
}

}  // namespace

ErrorCode compile_shader(ShaderCompiler& compiler, const CompileRequest& request, CompileResult& result,
                         PipelineObserver* observer) {
  // A capacity of 0 leaves the end token alone to bound the program.
  const bool too_short = request.token_capacity != 0 && request.token_capacity <= VERSION_POSITION;
  // shader_kind_of reads token 1 unguarded, so a capacity of 1 is refused here and 2 is the least
  // that passes.
  if (!request.tokens || too_short) return ErrorCode::MALFORMED_PROGRAM;
  // begin_stage sets up the strategy only while the attempt number is 0, so nothing may linger
  // from the previous compile.
  compiler.retry = {};
  ErrorCode error;
  do {
    error = run_attempt(compiler, request, result, observer);
  } while (compiler.retry.retry_after_error(error, compiler));
  return error;
}

}  // namespace tessu::compiler
