// The render library's GPU programs: microcode, constants, samplers, and the linker data that ties them together.
// A function that gives an int gives 0 on success. What is passed by address must last until the draw that uses it.
#pragma once

#include <cstdint>

#include "platform/include/layout.h"

namespace tessu {

struct PwContext;
struct PwGpuProgram;
struct PwTexture;

enum class PwShaderType : uint32_t {
  POSITION_ONLY = 0,  // Sorts primitives into the screen's tiles.
  TILED_VERTEX = 1,   // Runs when a tile is drawn.
  VERTEX = 4,
  PIXEL = 5,
};

enum class PwConstantBank : uint32_t { VERTEX, PIXEL };

// A constant register whose value the compiler chose.
struct ProgramConstant {
  enum class Type : uint32_t { FLOAT, INTEGER, BOOLEAN };
  enum class Class : uint32_t { ORDINARY, SPECIAL, STATE };

  Type type;
  uint32_t register_count;
  Class constant_class;
  uint32_t register_number;
  uint32_t values[4];  // A boolean has only the first.
};
static_assert(sizeof(ProgramConstant) == 32);

constexpr uint32_t PW_VERTEX_INPUT_COUNT = 16;

// Says which input of a vertex program an attribute's slot stands for.
struct AttributeRemap {
  uint32_t reserved[2];
  uint32_t slot;
  uint32_t input;
  uint32_t more_reserved;
};
static_assert(sizeof(AttributeRemap) == 20);

// Where a program fetches an input, so that the library can fill in the attribute's format and address.
struct FetchPatch {
  static constexpr int32_t NOT_FETCHED = -1;

  int32_t input = NOT_FETCHED;
  uint32_t byte_offset = 0;  // Of the fetch instruction, from the start of the program.
  uint32_t fetch_offset = 0;
  uint32_t components[4] = {0, 1, 2, 3};
};
static_assert(sizeof(FetchPatch) == 28);

// What the compiler says of a program's needs. The driver passes it on unread.
struct PwVertexInfo {
  uint32_t words[5];
};
struct PwPixelInfo {
  uint32_t words[7];
};

// The fields come in threes: the vertex program, its position-only variant, and the vertex program again for tiles.
struct LinkerData {
  const AttributeRemap* attribute_remap;
  uint32_t attribute_remap_count;
  uint32_t reserved[6];

  const ProgramConstant* vertex_constants;
  uint32_t vertex_constant_count;
  const ProgramConstant* variant_constants;
  const ProgramConstant* tiled_constants;
  uint32_t variant_constant_count;
  uint32_t tiled_constant_count;
  const ProgramConstant* pixel_constants;
  uint32_t pixel_constant_count;

  PwVertexInfo vertex_info;
  PwVertexInfo variant_info;
  PwVertexInfo tiled_info;
  PwPixelInfo pixel_info;
  uint32_t more_reserved[12];

  // Each table has PW_VERTEX_INPUT_COUNT entries, one for each input.
  const FetchPatch* vertex_fetches;
  uint32_t vertex_input_count;
  const FetchPatch* variant_fetches;
  const FetchPatch* tiled_fetches;
  uint32_t variant_input_count;
  uint32_t tiled_input_count;
};
TESSU_PIN_SIZE(LinkerData, 224);
TESSU_PIN_OFFSET(LinkerData, vertex_constants, 32);
TESSU_PIN_OFFSET(LinkerData, vertex_info, 64);
TESSU_PIN_OFFSET(LinkerData, pixel_info, 124);
TESSU_PIN_OFFSET(LinkerData, vertex_fetches, 200);

extern "C" {

void pw_gpushader_supportedvalues(PwShaderType type, uint32_t* instructions, uint32_t* constant_registers,
                                  uint32_t* temporary_registers);

PwGpuProgram* pw_gpuprogram_alloc(PwContext* context);
void pw_gpuprogram_free(PwContext* context, PwGpuProgram* program);

// Sizes are in bytes. Types that are not named keep their binaries.
void pw_gpuprogram_setshaderbinary(PwGpuProgram* program, uint32_t count, const PwShaderType* types,
                                   const void* const* binaries, const uint32_t* sizes);
void pw_gpuprogram_setlinkerdata(PwContext* context, PwGpuProgram* program, const LinkerData* data,
                                 uint32_t vertex_input_count);
// Makes the program the one that the context's draws run.
int pw_gpuprogram_loadexecutable(PwContext* context, PwGpuProgram* program, bool load_literals);

// Copies the values. Register r of a bank starts at word 4r.
void pw_gpuprogram_loadconstants(PwContext* context, uint32_t flags, PwConstantBank bank, uint32_t first_word,
                                 uint32_t words_per_register, uint32_t register_count, const float* values);
int pw_gpuprogram_loadsamplers(PwContext* context, uint32_t count, const uint32_t* samplers,
                               PwTexture* const* textures);
}

}  // namespace tessu
