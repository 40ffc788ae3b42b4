// Hands compiled programs, their constants and their linker data to the render library.
#pragma once

#include <cstdint>

#include "fixedfunction/client/compiled_programs.h"
#include "platform/include/paintwren/programs.h"

namespace tessu::fft {

// A context's two objects in the render library.
struct GpuBinding {
  PwContext* context;
  PwGpuProgram* program;
};

uint32_t supported_constant_registers(PwShaderType type);

void bind_pixel_binary(const GpuBinding& gpu, const CompiledPixelProgram& pixel);
void bind_vertex_binaries(const GpuBinding& gpu, const CompiledVertexProgram& vertex,
                          const CompiledVertexProgram& variant);

// It points into the programs.
LinkerData linker_data_of(const CompiledVertexProgram& vertex, const CompiledVertexProgram& variant,
                          const CompiledPixelProgram& pixel);
// The record must last until the draw.
void set_linker_data(const GpuBinding& gpu, const LinkerData& data);

template <typename Values>
void load_constants(const GpuBinding& gpu, PwConstantBank bank, const Values& values, int first, int count) {
  constexpr uint32_t WORDS = Values::WORDS_PER_REGISTER;
  pw_gpuprogram_loadconstants(gpu.context, 0, bank, first * WORDS, WORDS, count, values.lanes_of(first));
}

}  // namespace tessu::fft
