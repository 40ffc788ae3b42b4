#include "platform/host/paintwren/context.h"

namespace tessu {

using namespace host;

struct PwGpuProgram : Counted {};

PwGpuProgram* pw_gpuprogram_alloc(PwContext*) { return admit_call(__func__) ? new PwGpuProgram : nullptr; }

void pw_gpuprogram_free(PwContext* context, PwGpuProgram* program) {
  admit_call(__func__);
  if (context->bindings.program == program) context->bindings.program = nullptr;
  delete program;
}

int pw_gpuprogram_loadexecutable(PwContext* context, PwGpuProgram* program, bool load_literals) {
  if (!admit_call(__func__, load_literals)) return -1;
  context->bindings.program = program;
  return 0;
}

int pw_gpuprogram_loadsamplers(PwContext* context, uint32_t count, const uint32_t* samplers,
                               PwTexture* const* textures) {
  if (!admit_call(__func__, count)) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    if (samplers[i] >= SAMPLER_COUNT) return -1;
    context->bindings.samplers[samplers[i]] = textures[i];
  }
  return 0;
}

}  // namespace tessu
