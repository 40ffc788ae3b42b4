// Fixed-function state as programs: all of this folder that a context needs.
//
//   state -> key -> (cache) -> tokens -> microcode       once for each distinct key
//   state -> constants                                   for every draw
//
// A draw whose programs are cached allocates nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "fixedfunction/pixel/manager.h"
#include "fixedfunction/vertex/manager.h"

namespace tessu::fft {

// What the rest of draw preparation needs to know of the programs that are bound.
struct BoundPrograms {
  VertexInputs inputs;
  uint32_t shade_mode_mask;
  uint32_t wrap_mode_mask;
};

class ContextPrograms {
 public:
  // Compiles the programs that every context has. The compiler must outlive this object's last draw.
  [[nodiscard]] Result init_programs(CompilerWrapper& compiler);

  // Gives the render library the binaries, the constants and the linker data of the state, whose stages must have been
  // analysed and whose combined matrix must be up to date. None when a program cannot be made: the draw must then be
  // skipped, and the next call binds everything anew.
  [[nodiscard]] std::optional<BoundPrograms> bind_programs(const PipelineState& state, const GpuBinding& gpu);

 private:
  PixelProgramManager pixel_manager_;
  VertexProgramManager vertex_manager_;
  LinkerData linker_data_{};
};

// A bit for each input register of the pixel program: set when it is interpolated, clear when it is flat.
uint32_t shade_mode_mask(const PipelineState& state, const CompiledPixelProgram& program);
// Four bits for each of its first eight input registers: the lanes that wrap round.
uint32_t wrap_mode_mask(const PipelineState& state, const CompiledPixelProgram& program);

}  // namespace tessu::fft
