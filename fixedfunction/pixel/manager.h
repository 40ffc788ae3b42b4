// Finds the pixel program of a context's state, generating and compiling it the first time, and binds it.
#pragma once

#include <cstdint>

#include "fixedfunction/client/compiler_wrapper.h"
#include "fixedfunction/client/gpu_binding.h"
#include "fixedfunction/client/pixel_linkage.h"
#include "fixedfunction/pixel/constants.h"
#include "fixedfunction/pixel/key.h"
#include "fixedfunction/support/program_cache.h"

namespace tessu::fft {

struct PixelProgramState : CompiledPixelProgram {
  PixelProgramKey key{};
  PixelConstantLayout constants;
  const PixelLinkage* linkage = nullptr;  // The manager's, and as long-lived.
  uint32_t sequence = 0;
  MuPtr<PixelProgramState> next;
};

class PixelProgramManager {
 public:
  static constexpr CacheLimits CACHE_LIMITS = {5, 787, 7, 10257, 1024};

  [[nodiscard]] Result init_pixel_manager(CompilerWrapper& compiler);

  // Binds the program and loads its constants; it lasts until the next call. Null when it cannot be made: then nothing
  // is bound and nothing is cached.
  const PixelProgramState* select_pixel_program(const PipelineState& state, const GpuBinding& gpu);

  // What the vertex programs that are compiled ahead of any draw are linked to.
  const PixelLinkage& fixed_linkage() const { return *textured_program_->linkage; }

 private:
  // Linkages are few, and are kept for good: vertex programs go on referring to them after a flush.
  static constexpr CacheLimits LINKAGE_LIMITS = {31, 256, 7, 4096, UINT32_MAX};

  using MadePixelProgram = MadeProgram<PixelProgramState>;

  MadePixelProgram make_keyed_program(const PixelProgramKey& key);
  template <typename Generate>
  MadePixelProgram make_program(uint32_t constant_count, Generate generate);
  const PixelLinkage* linkage_of(const CompiledPixelProgram& program);

  CompilerWrapper* compiler_ = nullptr;
  uint32_t supported_constants_ = 0;
  ProgramCache<PixelLinkage> linkages_{LINKAGE_LIMITS};
  ProgramCache<PixelProgramState> cache_{CACHE_LIMITS};
  MuPtr<PixelProgramState> plain_program_;
  MuPtr<PixelProgramState> textured_program_;
};

}  // namespace tessu::fft
