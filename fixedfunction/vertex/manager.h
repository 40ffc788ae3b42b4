// Finds the vertex program of a context's state and of its pixel program, generating and compiling it the first time,
// and binds it beside the position-only variant that transforms as it does.
#pragma once

#include <cstdint>

#include "driver/state/vertex_inputs.h"
#include "fixedfunction/client/compiler_wrapper.h"
#include "fixedfunction/client/gpu_binding.h"
#include "fixedfunction/client/pixel_linkage.h"
#include "fixedfunction/support/program_cache.h"
#include "fixedfunction/vertex/constant_layout.h"
#include "fixedfunction/vertex/key.h"

namespace tessu::fft {

struct VertexProgramState : CompiledVertexProgram {
  VertexProgramKey key{};
  VertexInputs inputs;
  VertexConstantLayout constants;
  uint32_t sequence = 0;
  MuPtr<VertexProgramState> next;
};

class VertexProgramManager {
 public:
  static constexpr CacheLimits CACHE_LIMITS = {5, 2137, 7, 64303, 1'000'000};

  [[nodiscard]] Result init_vertex_manager(CompilerWrapper& compiler, const PixelLinkage& fixed_linkage);

  // Binds the program and loads its constants; it lasts until the next call. Null when it cannot be made: then nothing
  // is bound and nothing is cached.
  const VertexProgramState* select_vertex_program(const PipelineState& state, const PixelLinkage& linkage,
                                                  const GpuBinding& gpu);

  const VertexProgramState& choose_vertex_variant(const VertexProgramState& program) const {
    return *variants_[number_of(program.key.transform)];
  }

 private:
  using MadeVertexProgram = MadeProgram<VertexProgramState>;

  MadeVertexProgram make_program(const VertexProgramKey& key, const PixelLinkage& linkage);
  MuPtr<VertexProgramState> make_fixed_program(FftResult (*generate)(TokenVector&), const PixelLinkage& linkage);
  MadeVertexProgram compiled(MuPtr<VertexProgramState> program, const PixelLinkage& linkage);

  CompilerWrapper* compiler_ = nullptr;
  uint32_t supported_constants_ = 0;
  ProgramCache<VertexProgramState> cache_{CACHE_LIMITS};
  MuPtr<VertexProgramState> plain_program_;
  MuPtr<VertexProgramState> textured_program_;
  MuPtr<VertexProgramState> variants_[POSITION_TRANSFORM_COUNT];
};

}  // namespace tessu::fft
