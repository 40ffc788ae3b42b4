// Which formats each kind of surface can have, and for which uses. The runtime is shown the same table.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/callbacks.h"

namespace tessu {

constexpr uint32_t kind_bit(ResourceKind kind) { return 1u << static_cast<uint32_t>(kind); }

constexpr uint32_t DISPLAY_KINDS =
    kind_bit(ResourceKind::SURFACE) | kind_bit(ResourceKind::FRONT_BUFFER) | kind_bit(ResourceKind::BACK_BUFFER);
// The usages that the table speaks for; any other passes.
constexpr uint32_t CHECKED_USAGES = USAGE_RENDER_TARGET | USAGE_TEXTURE;
// A texture level lies in system memory and the render library can draw only into its own surfaces, so a texture
// cannot be a render target.
constexpr uint32_t TEXTURE_USAGES = USAGE_TEXTURE;

constexpr FormatSupport SUPPORTED_FORMATS[] = {
    {Format::RGB_565, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_4444, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_1555, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_8888, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_4444, kind_bit(ResourceKind::SURFACE), CHECKED_USAGES},
    {Format::RGB_565, kind_bit(ResourceKind::SURFACE), CHECKED_USAGES},
    {Format::ARGB_1555, kind_bit(ResourceKind::SURFACE), CHECKED_USAGES},
    {Format::ARGB_8888, kind_bit(ResourceKind::SURFACE), CHECKED_USAGES},
    {Format::ARGB_4444, kind_bit(ResourceKind::TEXTURE), TEXTURE_USAGES},
    {Format::RGB_565, kind_bit(ResourceKind::TEXTURE), TEXTURE_USAGES},
    {Format::ARGB_1555, kind_bit(ResourceKind::TEXTURE), TEXTURE_USAGES},
    {Format::ARGB_8888, kind_bit(ResourceKind::TEXTURE), TEXTURE_USAGES},
    {Format::DEPTH_16, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
    {Format::DEPTH_24_STENCIL_8, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
    {Format::DEPTH_24, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
};

// The last row that has the format and the kind decides on the usage.
constexpr bool is_format_supported(Format format, uint32_t usage, ResourceKind kind) {
  bool supported = false;
  for (const FormatSupport& row : SUPPORTED_FORMATS) {
    if (row.format == format && (row.kinds & kind_bit(kind))) supported = (usage & CHECKED_USAGES & ~row.usages) == 0;
  }
  return supported;
}

}  // namespace tessu
