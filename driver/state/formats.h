// What the runtime's format numbers stand for. A number that the runtime does not define reads as Format::NONE.
#pragma once

#include <cstdint>

#include "compiler/include/bits.h"
#include "platform/include/d3dm/types.h"

namespace tessu {

enum class FormatKind : uint32_t {
  SURFACE = 0x01,
  COLOUR = 0x02,
  DEPTH = 0x04,
  VERTEX = 0x08,
  INDEX = 0x10,
  NUMBER = 0x20,
  PACKED = 0x40,
  STENCIL = 0x80,
};

struct FormatDescriptor {
  int32_t bits_per_pixel;
  uint32_t red_mask;    // Or depth, or the palette index.
  uint32_t green_mask;  // Or stencil.
  uint32_t blue_mask;
  uint32_t alpha_mask;
  Flags<FormatKind> kinds;
};

const FormatDescriptor& describe_format(Format format);

inline int32_t format_bytes_per_pixel(Format format) { return describe_format(format).bits_per_pixel / 8; }
inline bool format_has_alpha(Format format) { return describe_format(format).alpha_mask != 0; }
inline bool is_colour_format(Format format) { return describe_format(format).kinds.has(FormatKind::COLOUR); }
inline bool is_index_format(Format format) { return describe_format(format).kinds.has(FormatKind::INDEX); }
inline bool is_number_format(Format format) { return describe_format(format).kinds.has(FormatKind::NUMBER); }

}  // namespace tessu
