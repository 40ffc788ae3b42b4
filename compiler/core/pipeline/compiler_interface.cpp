/*
 * Implements the library's entry points on a handle that lives in memory from the host's allocate
 * callback. Creation checks the callbacks and constructs the handle in place, each compile borrows
 * its compiler and then releases that compile's resources, and destruction hands the block back
 * through the host's free.
 */
#include <new>

#include "compiler/backend/velkor/gpu_target.h"
#include "compiler/core/pipeline/compile_shader.h"
#include "compiler/core/pipeline/result_codes.h"
#include "compiler/include/compiler.h"

namespace tessu {
namespace {

bool has_required_callbacks(const CompilerHostRecord& host) {
  return host.allocate && host.free && host.query && host.file_open && host.file_close && host.file_read &&
         host.file_write;
}

// 0 and anything above MAX_INSTRUCTION_LIMIT both give the maximum, so a host that sets no limit
// gets the largest one.
int instruction_limit(uint32_t requested) {
  return requested >= 1 && requested <= MAX_INSTRUCTION_LIMIT ? requested : MAX_INSTRUCTION_LIMIT;
}

}  // namespace

// All that lasts from one compile to the next, in one block of the host's.
struct CompilerHandle {
  explicit CompilerHandle(const CompilerHostRecord& record) : host(record) {
    target.vertex_profile.instruction_limit = instruction_limit(host.vertex_instruction_limit);
    target.pixel_profile.instruction_limit = instruction_limit(host.pixel_instruction_limit);
  }

  // The order of these members matters: the compiler is constructed from the host record and the
  // target from the compiler, and destruction runs the other way.
  const CompilerHostRecord host;
  compiler::ShaderCompiler shader_compiler{host};
  compiler::GpuTarget target{shader_compiler};
};

CompilerHandle* compiler_create(const CompilerHostRecord* host, const void* check, uint32_t /*version*/) {
  if (!host || !check || !has_required_callbacks(*host)) return nullptr;
  // The block comes raw from the host, hence the placement new; a failed allocation gives the
  // caller null.
  void* memory = host->allocate(host->user, sizeof(CompilerHandle));
  return memory ? new (memory) CompilerHandle(*host) : nullptr;
}

CompileStatus compiler_compile(CompilerHandle* handle, const CompileRequest& request, CompileResult& result) {
  if (!handle) return CompileStatus::INVALID_HANDLE;
  if (handle->host.target_kind != TargetKind::VELKOR) return CompileStatus::UNSUPPORTED_TARGET;

  const compiler::ErrorCode error = compile_shader(handle->shader_compiler, request, result);
  // Runs after failures as well, since compile_shader leaves the last attempt's unit and memory in
  // place.
  handle->shader_compiler.release_compiler_resources();
  return map_result_code(error);
}

CompileStatus compiler_destroy(CompilerHandle* handle) {
  if (!handle) return CompileStatus::INVALID_HANDLE;
  // Copied out because the destructor ends the life of the handle's own record, while free and
  // user are still needed after it.
  const CompilerHostRecord host = handle->host;
  handle->~CompilerHandle();
  host.free(host.user, handle);
  return CompileStatus::OK;
}

}  // namespace tessu
