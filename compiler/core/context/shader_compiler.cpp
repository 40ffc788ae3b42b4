/*
 * Empties both arenas and resets the result, limits and settings before an attempt, and empties
 * the arenas again at destruction. The target and the retry strategy stay as they were.
 */
#include "compiler/core/context/shader_compiler.h"

#include <initializer_list>

#include "compiler/core/context/result_writers.h"

namespace tessu::compiler {

ShaderCompiler::ShaderCompiler(const CompilerHostRecord& host)
    : host_{host.user, host.allocate, host.free, &recovery_} {}

void ShaderCompiler::begin_attempt(const CompileRequest& request, CompileResult& result, ShaderKind kind) {
  release_compiler_resources();
  request_ = &request;
  result_ = &result;
  reset_result(result, kind);

  limits = {};
  // The defaults go in first, since the request's flags are applied over them.
  settings = {};
  settings.apply_host_flags(request.host_flags);
}

void ShaderCompiler::release_compiler_resources() {
  unit = nullptr;
  scratch_arena.release();
  unit_arena.release();
}

}  // namespace tessu::compiler
