// A render-library context: everything that its client has set, in plain records. Enumerations are stored as they
// came, so they may hold values that have no name.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/paintwren/objects.h"
#include "platform/host/system/probe.h"
#include "platform/include/paintwren/context.h"
#include "platform/include/paintwren/draw.h"
#include "platform/include/paintwren/programs.h"

namespace tessu {
namespace host {

constexpr uint32_t FACE_COUNT = 2;
constexpr uint32_t SAMPLER_COUNT = 32;
constexpr uint32_t CONSTANT_BANK_COUNT = 2;
constexpr uint32_t CONSTANT_BANK_WORDS = 1024;

constexpr size_t index_of(PwFace face) { return face == PwFace::FRONT ? 0 : 1; }
constexpr size_t index_of(PwConstantBank bank) { return bank == PwConstantBank::VERTEX ? 0 : 1; }

struct Area {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct RasterState {
  Area viewport;
  float near_depth = 0;
  float far_depth = 1;
  Area scissor;
  PwFace culled_face = PwFace::BACK;
  PwWinding front_winding = PwWinding::ANTICLOCKWISE;
  PwPolygonMode polygon_mode[FACE_COUNT] = {PwPolygonMode::FILLED, PwPolygonMode::FILLED};
  float offset_slope_factor = 0;
  float offset_units = 0;
  uint32_t smooth_registers = ~0u;
  uint32_t wrapped_channels[2] = {};
};

struct StencilState {
  PwCompare function = PwCompare::ALWAYS;
  uint32_t reference = 0;
  uint32_t mask = ~0u;
  uint32_t writable_bits = ~0u;
  PwStencilOperation on_fail = PwStencilOperation::KEEP;
  PwStencilOperation on_depth_fail = PwStencilOperation::KEEP;
  PwStencilOperation on_pass = PwStencilOperation::KEEP;
};

struct TestState {
  PwCompare alpha_function = PwCompare::ALWAYS;
  uint32_t alpha_reference = 0;
  PwCompare depth_function = PwCompare::LESS;
  bool depth_writable = true;
  StencilState stencil[FACE_COUNT];
};

struct BlendRule {
  PwBlendFactor source = PwBlendFactor::ONE;
  PwBlendFactor destination = PwBlendFactor::ZERO;
  PwBlendEquation equation = PwBlendEquation::ADD;
};

struct ColourMask {
  constexpr uint32_t bits_in(const PixelLayout& layout) const {
    return (red ? layout.red.mask() : 0) | (green ? layout.green.mask() : 0) | (blue ? layout.blue.mask() : 0) |
           (alpha ? layout.alpha.mask() : 0);
  }

  bool red = true, green = true, blue = true, alpha = true;
};

struct OutputState {
  BlendRule colour_blend;
  BlendRule alpha_blend;
  ColourMask mask;
};

struct ClearValues {
  Colour colour{};
  float depth = 1;
  uint32_t stencil = 0;
};

struct Attachment {
  VertexAttributeRecord attribute;  // Its buffer becomes null when the buffer is freed.
  int32_t slot;
};

// What the next draw reads. Freeing an object takes it out of every context.
struct DrawBindings {
  PwGpuProgram* program = nullptr;
  std::vector<Attachment> attachments;
  PwTexture* samplers[SAMPLER_COUNT] = {};
  float constants[CONSTANT_BANK_COUNT][CONSTANT_BANK_WORDS] = {};
};

}  // namespace host

struct PwContext : host::Counted {
  bool is_enabled(PwEnable feature) const { return (enables & static_cast<uint32_t>(feature)) != 0; }

  // The pixels of a surface that may be written: all of them, or those under the scissor while it is on.
  Rect writable_rect(const host::SurfaceObject& surface) const;

  host::SurfaceObject* colour_target = nullptr;
  host::SurfaceObject* depth_target = nullptr;
  uint32_t enables = 0;
  host::RasterState raster;
  host::TestState tests;
  host::OutputState output;
  host::ClearValues clear;
  host::DrawBindings bindings;
};

namespace host {

// In the order in which they were made.
const std::vector<PwContext*>& live_contexts();

}  // namespace host
}  // namespace tessu
