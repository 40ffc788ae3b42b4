// The runtime's command buffers: a run of operations, each a header followed by `count` records.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/states.h"
#include "platform/include/d3dm/types.h"
#include "platform/include/layout.h"

namespace tessu {

enum class Command : uint8_t {
  CMD_BEGIN_SCENE,
  CMD_END_SCENE,
  CMD_PRESENT,
  CMD_COPY_RECTS,
  CMD_CLEAR,
  CMD_SET_RENDER_TARGET,
  CMD_SET_RENDER_STATE,
  CMD_SET_TRANSFORM,  // Its record is a TransformRecord.
  CMD_SET_VIEWPORT,   // Its record is a Viewport.
  CMD_SET_MATERIAL,
  CMD_IGNORED_10,
  CMD_SET_LIGHT,
  CMD_SET_TEXTURE_STAGE_STATE,
  CMD_IGNORED_13,
  CMD_SET_PALETTE,
  CMD_PROCESS_VERTICES,
  CMD_DRAW_PRIMITIVE,
  CMD_DRAW_INDEXED_PRIMITIVE,
  CMD_SET_STREAM_SOURCE,
  CMD_SET_INDICES,
  CMD_COLOR_FILL,
  CMD_STRETCH_RECT,
};

struct CommandHeader {
  Command command;
  uint8_t reserved;
  uint16_t count;
};
static_assert(sizeof(CommandHeader) == 4);

// Followed by the parts of the screen to bring up to date; with none, all of the destination is.
struct PresentCommand {
  ResourceHandle* source;
  Rect source_rect;
  Rect destination_rect;
  uint32_t rect_count;
};
TESSU_PIN_OFFSET(PresentCommand, source_rect, 4);
TESSU_PIN_OFFSET(PresentCommand, destination_rect, 20);
TESSU_PIN_OFFSET(PresentCommand, rect_count, 36);
TESSU_PIN_SIZE(PresentCommand, 40);

struct CopyRectsCommand {
  ResourceHandle* source;
  Rect source_rect;
  ResourceHandle* destination;
  int32_t x;
  int32_t y;
};
TESSU_PIN_OFFSET(CopyRectsCommand, source_rect, 4);
TESSU_PIN_OFFSET(CopyRectsCommand, destination, 20);
TESSU_PIN_OFFSET(CopyRectsCommand, x, 24);
TESSU_PIN_OFFSET(CopyRectsCommand, y, 28);
TESSU_PIN_SIZE(CopyRectsCommand, 32);

constexpr uint32_t CLEAR_COLOUR = 1;
constexpr uint32_t CLEAR_DEPTH = 2;
constexpr uint32_t CLEAR_STENCIL = 4;

// Followed by the rectangles to clear.
struct ClearCommand {
  uint32_t flags;
  uint32_t colour;
  float depth;
  uint32_t stencil;
  uint32_t rect_count;
};
static_assert(offsetof(ClearCommand, depth) == 8 && offsetof(ClearCommand, rect_count) == 16);
static_assert(sizeof(ClearCommand) == 20);

struct SetRenderTargetCommand {
  ResourceHandle* target;
  ResourceHandle* depth_stencil;
};
TESSU_PIN_OFFSET(SetRenderTargetCommand, depth_stencil, 4);
TESSU_PIN_SIZE(SetRenderTargetCommand, 8);

struct SetRenderStateCommand {
  RenderState state;
  uint32_t value;
};
static_assert(sizeof(SetRenderStateCommand) == 8);

struct SetMaterialCommand {
  MaterialRecord material;  // Its floats hold the bits of 16.16 numbers when the format says so.
  Format number_format;
};
static_assert(offsetof(SetMaterialCommand, number_format) == 52);
static_assert(sizeof(SetMaterialCommand) == 56);

enum class LightAction : uint32_t { ENABLE, DISABLE, STORE_AND_ENABLE, STORE_AND_DISABLE };

// Followed by a LightData when the action stores one.
struct SetLightCommand {
  uint32_t index;
  LightAction action;
};

struct LightData {
  LightRecord light;  // Its floats hold the bits of 16.16 numbers when the format says so.
  Format number_format;
};
static_assert(sizeof(SetLightCommand) == 8 && offsetof(LightData, number_format) == 92);
static_assert(sizeof(SetLightCommand) + sizeof(LightData) == 104);

struct SetTextureStageStateCommand {
  uint16_t stage;
  StageState state;
  union {
    ResourceHandle* texture;  // For StageState::TEXTURE.
    uint32_t value;
  };
};
static_assert(offsetof(SetTextureStageStateCommand, state) == 2);
TESSU_PIN_OFFSET(SetTextureStageStateCommand, value, 4);
TESSU_PIN_SIZE(SetTextureStageStateCommand, 8);

enum class PaletteAction : uint32_t { SELECT, STORE };

// Followed by a PaletteData when the action stores one.
struct SetPaletteCommand {
  uint32_t palette;
  PaletteAction action;
};

struct PaletteData {
  uint32_t colours[256];
};
static_assert(sizeof(SetPaletteCommand) == 8);
static_assert(sizeof(SetPaletteCommand) + sizeof(PaletteData) == 1032);

// COMPUTED_ONLY writes the position, and the coordinates that are generated or transformed. It leaves the colours
// alone.
enum class ProcessMode : uint32_t { COPY_ALL, COMPUTED_ONLY };

struct ProcessVerticesCommand {
  uint32_t source_start;
  uint32_t destination_start;
  uint32_t vertex_count;
  ResourceHandle* destination;
  ProcessMode mode;
};
TESSU_PIN_OFFSET(ProcessVerticesCommand, destination, 12);
TESSU_PIN_OFFSET(ProcessVerticesCommand, mode, 16);
TESSU_PIN_SIZE(ProcessVerticesCommand, 20);

struct DrawPrimitiveCommand {
  PrimitiveType type;
  uint32_t start_vertex;
  uint32_t primitive_count;
};
static_assert(sizeof(DrawPrimitiveCommand) == 12);

struct DrawIndexedPrimitiveCommand {
  PrimitiveType type;
  int32_t base_vertex;  // Added to every index.
  uint32_t vertex_count;
  uint32_t start_index;
  uint32_t primitive_count;
  uint32_t minimum_index;
};
static_assert(offsetof(DrawIndexedPrimitiveCommand, start_index) == 12);
static_assert(offsetof(DrawIndexedPrimitiveCommand, minimum_index) == 20);
static_assert(sizeof(DrawIndexedPrimitiveCommand) == 24);

struct SetStreamSourceCommand {
  uint32_t stream;
  ResourceHandle* buffer;
  uint32_t stride;
};
TESSU_PIN_OFFSET(SetStreamSourceCommand, buffer, 4);
TESSU_PIN_OFFSET(SetStreamSourceCommand, stride, 8);
TESSU_PIN_SIZE(SetStreamSourceCommand, 12);

struct SetIndicesCommand {
  ResourceHandle* buffer;
  uint32_t reserved;
};
TESSU_PIN_SIZE(SetIndicesCommand, 8);

struct ColorFillCommand {
  uint32_t colour;
  ResourceHandle* surface;
  Rect rect;
};
TESSU_PIN_OFFSET(ColorFillCommand, surface, 4);
TESSU_PIN_OFFSET(ColorFillCommand, rect, 8);
TESSU_PIN_SIZE(ColorFillCommand, 24);

struct StretchRectCommand {
  ResourceHandle* source;
  Rect source_rect;
  ResourceHandle* destination;
  Rect destination_rect;
  Filter filter;
};
TESSU_PIN_OFFSET(StretchRectCommand, source_rect, 4);
TESSU_PIN_OFFSET(StretchRectCommand, destination, 20);
TESSU_PIN_OFFSET(StretchRectCommand, destination_rect, 24);
TESSU_PIN_OFFSET(StretchRectCommand, filter, 40);
TESSU_PIN_SIZE(StretchRectCommand, 44);

}  // namespace tessu
