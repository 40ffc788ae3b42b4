// A generated program on its way to the render library: its tokens, the compiler's result, and what the driver reads
// out of that result in the forms that the library takes.
#pragma once

#include <array>
#include <cstdint>

#include "compiler/include/compile_result.h"
#include "driver/state/texture_stage.h"
#include "fixedfunction/emit/token_vector.h"
#include "fixedfunction/support/mu_memory.h"
#include "platform/include/paintwren/programs.h"

namespace tessu::fft {

struct CompiledProgram {
  TokenVector tokens;
  uint32_t constant_count = 0;  // The tokens name constant registers below this.

  CompileResult result{};
  MuArray<ProgramConstant> constant_list;  // The compiler's own constants.
  uint32_t constant_list_count = 0;
};

struct CompiledPixelProgram : CompiledProgram {
  static constexpr int NO_REGISTER = -1;
  static constexpr uint32_t ALL_INTERPOLATED = ~0u;

  PwPixelInfo info{};
  uint32_t shade_mask = ALL_INTERPOLATED;  // A bit for each input register: clear for the colours.
  std::array<int, STAGE_COUNT> coordinate_registers = {NO_REGISTER, NO_REGISTER, NO_REGISTER, NO_REGISTER};
};

struct CompiledVertexProgram : CompiledProgram {
  bool processes_vertices = false;

  PwVertexInfo info{};
  AttributeRemap attribute_remap[PW_VERTEX_INPUT_COUNT] = {};
  FetchPatch fetches[PW_VERTEX_INPUT_COUNT];
};

// The inputs of a compiled pixel program. The records beyond the count are zero.
struct PixelInputs {
  uint32_t count;
  LinkageRecord records[MAX_LINKAGE_RECORDS];
};

PixelInputs inputs_of(const CompiledPixelProgram& program);

// Each fills in all that follows from the program's result. False when there is no memory.
[[nodiscard]] bool read_pixel_result(CompiledPixelProgram& program);
[[nodiscard]] bool read_vertex_result(CompiledVertexProgram& program);

// Gathers the compiler's entries, one for each component, into one record for each register. The list has room for as
// many records as there are entries; gives the number written.
uint32_t rebuild_constant_list(const ResultConstantEntry* entries, uint32_t count, ProgramConstant* list);

}  // namespace tessu::fft
