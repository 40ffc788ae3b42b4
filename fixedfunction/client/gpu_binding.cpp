/*
 * Hands the words of compiled programs to the render library, and gathers what it needs to link
 * them. The ordinary vertex program fills two roles, plain and tiled, while the variant fills the
 * position-only one. linker_data_of mostly borrows pointers from the programs, so they must stay
 * alive and in place for as long as the library uses the record that set_linker_data passes on.
 */
#include "fixedfunction/client/gpu_binding.h"

#include <iterator>

namespace tessu::fft {

uint32_t supported_constant_registers(PwShaderType type) {
  uint32_t instructions = 0, constants = 0, temporaries = 0;
  // The query answers three questions at once, and only the number of constants is wanted here.
  pw_gpushader_supportedvalues(type, &instructions, &constants, &temporaries);
  return constants;
}

void bind_pixel_binary(const GpuBinding& gpu, const CompiledPixelProgram& pixel) {
  static constexpr PwShaderType TYPE = PwShaderType::PIXEL;
  // The library takes arrays of types, binaries and sizes, so a single program goes in as arrays
  // of one.
  const void* const binary = pixel.result.program_words;
  pw_gpuprogram_setshaderbinary(gpu.program, 1, &TYPE, &binary, &pixel.result.program_size);
}

void bind_vertex_binaries(const GpuBinding& gpu, const CompiledVertexProgram& vertex,
                          const CompiledVertexProgram& variant) {
  // The three arrays are parallel: one position names the role, the words and the size of a single
  // binary. A change to the order of one has to be made in all.
  static constexpr PwShaderType TYPES[] = {PwShaderType::POSITION_ONLY, PwShaderType::TILED_VERTEX,
                                           PwShaderType::VERTEX};
  const void* const binaries[] = {variant.result.program_words, vertex.result.program_words,
                                  vertex.result.program_words};
  const uint32_t sizes[] = {variant.result.program_size, vertex.result.program_size, vertex.result.program_size};
  pw_gpuprogram_setshaderbinary(gpu.program, std::size(TYPES), TYPES, binaries, sizes);
}

LinkerData linker_data_of(const CompiledVertexProgram& vertex, const CompiledVertexProgram& variant,
                          const CompiledPixelProgram& pixel) {
  LinkerData data{};
  // One remap serves both vertex programs, because read_vertex_result writes the same identity map
  // into each.
  data.attribute_remap = vertex.attribute_remap;
  data.attribute_remap_count = std::size(vertex.attribute_remap);

  // A program without literals gives a null list here, together with a count of zero.
  data.vertex_constants = data.tiled_constants = vertex.constant_list.get();
  data.vertex_constant_count = data.tiled_constant_count = vertex.constant_list_count;
  data.vertex_info = data.tiled_info = vertex.info;
  data.vertex_fetches = data.tiled_fetches = vertex.fetches;
  data.vertex_input_count = data.tiled_input_count = vertex.result.vertex.input_count;

  // The variant is compiled by itself, so its literals may lie in other registers than those of
  // the ordinary program, and it brings its own list.
  data.variant_constants = variant.constant_list.get();
  data.variant_constant_count = variant.constant_list_count;
  data.variant_info = variant.info;
  data.variant_fetches = variant.fetches;
  data.variant_input_count = variant.result.vertex.input_count;

  data.pixel_constants = pixel.constant_list.get();
  data.pixel_constant_count = pixel.constant_list_count;
  data.pixel_info = pixel.info;
  return data;
}

void set_linker_data(const GpuBinding& gpu, const LinkerData& data) {
  pw_gpuprogram_setlinkerdata(gpu.context, gpu.program, &data, data.vertex_input_count);
}

}  // namespace tessu::fft
