// What the driver says of itself and of the processor: its name, its capabilities and the formats that it supports.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/callbacks.h"
#include "platform/include/vrxuser.h"

namespace tessu {

constexpr Format DISPLAY_FORMATS[] = {Format::ARGB_8888, Format::ARGB_4444, Format::ARGB_1555, Format::RGB_565};

constexpr uint32_t kind_bit(ResourceKind kind) { return 1u << static_cast<uint32_t>(kind); }

constexpr uint32_t DISPLAY_KINDS =
    kind_bit(ResourceKind::SURFACE) | kind_bit(ResourceKind::FRONT_BUFFER) | kind_bit(ResourceKind::BACK_BUFFER);
constexpr uint32_t IMAGE_KINDS = kind_bit(ResourceKind::SURFACE) | kind_bit(ResourceKind::TEXTURE);
constexpr uint32_t IMAGE_USAGES = USAGE_RENDER_TARGET | USAGE_TEXTURE;

constexpr FormatSupport SUPPORTED_FORMATS[] = {
    {Format::RGB_565, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_4444, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_1555, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_8888, DISPLAY_KINDS, USAGE_RENDER_TARGET},
    {Format::ARGB_4444, IMAGE_KINDS, IMAGE_USAGES},
    {Format::RGB_565, IMAGE_KINDS, IMAGE_USAGES},
    {Format::ARGB_1555, IMAGE_KINDS, IMAGE_USAGES},
    {Format::ARGB_8888, IMAGE_KINDS, IMAGE_USAGES},
    {Format::DEPTH_16, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
    {Format::DEPTH_24_STENCIL_8, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
    {Format::DEPTH_24, kind_bit(ResourceKind::DEPTH_STENCIL), 0},
};

// The last row that has the format and the kind decides on the usage.
bool is_format_supported(Format format, uint32_t usage, ResourceKind kind);

extern const DeviceCaps DEVICE_CAPS;

// The pool that a bit of DeviceCaps::surface_caps stands for.
Pool pool_for(uint32_t system_memory_bit);

AdapterIdentifier identify_adapter(const VrxDeviceInfo& processor);

}  // namespace tessu
